// Wide lines set on a raster row by row: the pixels whose centres lie within
// half the pen's width of the line. That is the shape the painter strokes
// with round caps and joins (the union of a disc swept along each segment),
// without its outline of flattened arcs being built and filled for every
// polyline, which is what makes a zoomed plot slow to draw.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/vcl/canvas_qt.h"

namespace {

// Lines up to this wide are one pixel wide on a raster (PolylineF).
constexpr double kThinWidth = 1.5;
// As far out as PolylineF lets a point lie.
constexpr double kFarAway = 4.0e6;
// Points are rounded to 1/256 pixel first, so that the same line moved by
// whole pixels (a strip drawn for a pan) sets the same pixels moved.
constexpr double kSteps = 256;

TPointF Snapped(TPointF p) {
  const auto snap = [](double v) {
    return std::round(std::clamp(v, -kFarAway, kFarAway) * kSteps) / kSteps;
  };
  return {snap(p.X), snap(p.Y)};
}

// The part [t0, t1] of the segment a-b inside the rectangle (Liang and
// Barsky); false when none is.
bool ClipToRect(TPointF a, TPointF b, const QRectF& rect, double& t0, double& t1) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.X - rect.left(), rect.right() - a.X, a.Y - rect.top(), rect.bottom() - a.Y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

// Sets the pixels of one image whose centres lie within `radius` of
// segments, and keeps the box of what it set.
class CapsuleSpans {
 public:
  CapsuleSpans(QImage& image, QRgb colour, double radius)
      : image_(image), colour_(colour), radius_(radius) {}

  // The segment a-b with round ends; a = b is a disc.
  void Add(TPointF a, TPointF b) {
    const double r = radius_;
    const int height = image_.height();
    // Only the rows where the part of the segment within r of the image's
    // columns lies (a strip for a pan is narrow, and long lines cross it).
    double t0 = 0, t1 = 1;
    const QRectF near(-r - 1, -r - 1, image_.width() + 2 * r + 2, height + 2 * r + 2);
    if (!ClipToRect(a, b, near, t0, t1)) return;
    const double y0 = a.Y + (b.Y - a.Y) * t0, y1 = a.Y + (b.Y - a.Y) * t1;
    const int top = std::max(0, static_cast<int>(std::ceil(std::min(y0, y1) - r - 0.5)));
    const int bottom =
        std::min(height - 1, static_cast<int>(std::floor(std::max(y0, y1) + r - 0.5)));
    if (top > bottom) return;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double squared = dx * dx + dy * dy;
    const double reach = r * std::sqrt(squared);
    // The band of the segment on the row v = yc - a.Y below a: between
    // the two ends' normals (0 <= (p - a).d <= |d|^2) and within r of the
    // line (|(p - a) x d| <= r |d|). Each pair of bounds moves by a fixed
    // step from row to row; a bound that does not exist is infinite.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    struct Bounds {
      double at0 = -kNone, at1 = kNone, step = 0;  // x = at + step * v
      bool every = true;                           // no bound on this row
    };
    Bounds along, across;
    if (squared > 0) {
      if (dx != 0) {
        along = {a.X, a.X + squared / dx, -dy / dx, false};
        if (along.at0 > along.at1) std::swap(along.at0, along.at1);
      }
      if (dy != 0) {
        across = {a.X - reach / dy, a.X + reach / dy, dx / dy, false};
        if (across.at0 > across.at1) std::swap(across.at0, across.at1);
      }
    }
    const double r2 = r * r;
    for (int y = top; y <= bottom; ++y) {
      const double yc = y + 0.5;
      double lo = kNone, hi = -kNone;
      const auto disc = [&](TPointF c) {
        const double v = yc - c.Y;
        const double h2 = r2 - v * v;
        if (h2 < 0) return;
        const double h = std::sqrt(h2);
        lo = std::min(lo, c.X - h);
        hi = std::max(hi, c.X + h);
      };
      disc(a);
      disc(b);
      if (squared > 0) {
        const double v = yc - a.Y;
        double from = -kNone, to = kNone;
        bool inside = true;
        if (!along.every) {
          from = along.at0 + along.step * v;
          to = along.at1 + along.step * v;
        } else {
          // dx = 0: the band's rows are those between the ends.
          const double at = v * dy;
          inside = at >= 0 && at <= squared;
        }
        if (!across.every) {
          from = std::max(from, across.at0 + across.step * v);
          to = std::min(to, across.at1 + across.step * v);
        } else {
          // dy = 0: the rows within r of the line.
          inside = inside && std::abs(v * dx) <= reach;
        }
        if (inside && from <= to) {
          lo = std::min(lo, from);
          hi = std::max(hi, to);
        }
      }
      if (lo > hi) continue;
      const int x1 = std::max(0, static_cast<int>(std::ceil(lo - 0.5)));
      const int x2 = std::min(image_.width() - 1, static_cast<int>(std::floor(hi - 0.5)));
      if (x1 > x2) continue;
      std::fill_n(reinterpret_cast<QRgb*>(bits_ + y * stride_) + x1, x2 - x1 + 1, colour_);
      left_ = std::min(left_, x1);
      right_ = std::max(right_, x2);
      top_ = std::min(top_, y);
      bottom_ = std::max(bottom_, y);
    }
  }

  QRect Set() const {
    return right_ >= left_ ? QRect(QPoint(left_, top_), QPoint(right_, bottom_)) : QRect();
  }

 private:
  QImage& image_;
  uchar* bits_ = image_.bits();
  qsizetype stride_ = image_.bytesPerLine();
  QRgb colour_;
  double radius_;
  int left_ = std::numeric_limits<int>::max(), top_ = left_, right_ = -1, bottom_ = -1;
};

}  // namespace

void QtCanvas::PolylineFBySpans(std::span<const TPointF> points) {
  QImage* raster = Raster();
  const double width = FPen.FineWidth;
  if (points.empty() || raster == nullptr || !(width > kThinWidth) || !std::isfinite(width) ||
      (raster->format() != QImage::Format_RGB32 &&
       raster->format() != QImage::Format_ARGB32_Premultiplied)) {
    PolylineF(points);
    return;
  }
  // The pattern as the painter takes it: each length at least a thousandth
  // of the width, an odd count run twice.
  std::vector<double> pattern;
  double period = 0;
  for (double length : FPen.DashLengths) {
    if (!std::isfinite(length)) {
      PolylineF(points);
      return;
    }
    pattern.push_back(std::max(length, 1e-3 * width));
    period += pattern.back();
  }
  if (pattern.size() % 2 != 0) {
    pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    period *= 2;
  }
  CapsuleSpans spans(*raster, PenPixel(), width / 2);
  std::vector<TPointF> at;
  at.reserve(points.size());
  for (const TPointF& p : points) at.push_back(Snapped(p));
  const bool moves =
      std::any_of(at.begin(), at.end(), [&](const TPointF& p) { return !(p == at.front()); });
  if (!moves) {
    spans.Add(at.front(), at.front());
  } else if (pattern.empty()) {
    for (std::size_t k = 1; k < at.size(); ++k) spans.Add(at[k - 1], at[k]);
  } else {
    // Dashes run on along the polyline; each is its pieces of segments.
    // Where a segment cannot touch the image the pattern is moved on
    // without walking it: a zoomed view's lines run far outside.
    const QRectF near = QRectF(raster->rect()).adjusted(-width, -width, width, width);
    std::size_t element = 0;
    double left = pattern[0];  // of the element in progress
    const auto next = [&] {
      element = (element + 1) % pattern.size();
      left = pattern[element];
    };
    const auto advance = [&](double distance) {
      if (distance < left) {
        left -= distance;
        return;
      }
      distance = std::fmod(distance - left, period);
      next();
      while (distance >= left) {
        distance -= left;
        next();
      }
      left -= distance;
    };
    for (std::size_t k = 1; k < at.size(); ++k) {
      const TPointF a = at[k - 1], b = at[k];
      const double length = std::hypot(b.X - a.X, b.Y - a.Y);
      if (!(length > 0)) continue;
      double t0 = 0, t1 = 1;
      if (!ClipToRect(a, b, near, t0, t1)) {
        advance(length);
        continue;
      }
      const auto point = [&](double d) -> TPointF {
        const double t = d / length;
        return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
      };
      const double from = t0 * length, to = t1 * length;
      double d = 0;
      if (from > 0) {
        advance(from);
        d = from;
      }
      // Each turn finishes an element or the segment; a period is at least
      // a thousandth of the width per element, so the turns are bounded.
      while (true) {
        if (d >= to && to < length) {
          advance(length - d);
          break;
        }
        const double end = std::min(length, d + left);
        if (element % 2 == 0) spans.Add(point(d), point(end));
        if (d + left > length) {
          left -= length - d;
          break;
        }
        d += left;
        next();
      }
    }
  }
  if (const QRect set = spans.Set(); !set.isEmpty()) Touched(set);
}
