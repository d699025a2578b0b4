#include "hpgl/standard_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hpgl::standard {

Rect Rect::Spanning(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect Rect::Intersect(const Rect& o) const {
  return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
}

bool ClipSegment(Point& a, Point& b, const Rect& r) {
  // Nearly every segment lies inside: it is kept without dividing.
  const auto inside = [&](const Point& p) {
    return p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2;
  };
  if (inside(a) && inside(b)) return true;
  // Liang-Barsky: the segment is a + t (b - a), 0 <= t <= 1.
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.x1, r.x2 - a.x, a.y - r.y1, r.y2 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const Point from = a;
  if (t0 > 0) a = {from.x + t0 * dx, from.y + t0 * dy};
  if (t1 < 1) b = {from.x + t1 * dx, from.y + t1 * dy};
  return true;
}

namespace {

// One edge of the rectangle as a half-plane: inside when `Inside` holds.
template <typename InsideFn, typename CrossFn>
std::vector<Point> ClipAgainst(const std::vector<Point>& in, InsideFn inside, CrossFn cross) {
  std::vector<Point> out;
  if (in.empty()) return out;
  out.reserve(in.size() + 4);
  Point prev = in.back();
  bool prevIn = inside(prev);
  for (const Point& cur : in) {
    const bool curIn = inside(cur);
    if (curIn != prevIn) out.push_back(cross(prev, cur));
    if (curIn) out.push_back(cur);
    prev = cur;
    prevIn = curIn;
  }
  return out;
}

Point CrossX(Point a, Point b, double x) {
  return {x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
}
Point CrossY(Point a, Point b, double y) {
  return {a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
}

}  // namespace

std::vector<Point> ClipRing(const std::vector<Point>& ring, const Rect& r) {
  std::vector<Point> v = ClipAgainst(
      ring, [&](Point p) { return p.x >= r.x1; },
      [&](Point a, Point b) { return CrossX(a, b, r.x1); });
  v = ClipAgainst(
      v, [&](Point p) { return p.x <= r.x2; },
      [&](Point a, Point b) { return CrossX(a, b, r.x2); });
  v = ClipAgainst(
      v, [&](Point p) { return p.y >= r.y1; },
      [&](Point a, Point b) { return CrossY(a, b, r.y1); });
  v = ClipAgainst(
      v, [&](Point p) { return p.y <= r.y2; },
      [&](Point a, Point b) { return CrossY(a, b, r.y2); });
  if (v.size() < 3) v.clear();
  return v;
}

std::vector<Point> ArcPoints(Point centre, Point start, double sweepDegrees, double chordDegrees) {
  std::vector<Point> points;
  sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
  chordDegrees = std::clamp(std::fabs(chordDegrees), 0.5, 180.0);
  if (sweepDegrees == 0 || !std::isfinite(sweepDegrees)) return points;
  // Equal chords: the fewest that are each no wider than the chord angle.
  const int chords =
      std::max(1, static_cast<int>(std::ceil(std::fabs(sweepDegrees) / chordDegrees - 1e-9)));
  const double radius = std::hypot(start.x - centre.x, start.y - centre.y);
  const double begin = std::atan2(start.y - centre.y, start.x - centre.x);
  const double step = sweepDegrees * std::numbers::pi / 180 / chords;
  points.reserve(chords);
  // Each point is the last one turned by the step; every 16th is worked out
  // afresh, so that rounding cannot build up along a long arc.
  const double turnCos = std::cos(step), turnSin = std::sin(step);
  double c = std::cos(begin), s = std::sin(begin);
  for (int i = 1; i <= chords; ++i) {
    if (i % 16 == 0) {
      c = std::cos(begin + step * i);
      s = std::sin(begin + step * i);
    } else {
      const double turned = c * turnCos - s * turnSin;
      s = s * turnCos + c * turnSin;
      c = turned;
    }
    points.push_back({centre.x + radius * c, centre.y + radius * s});
  }
  // A whole turn ends exactly where it began.
  if (std::fabs(sweepDegrees) == 360) points.back() = start;
  return points;
}

std::vector<std::pair<Point, Point>> HatchLines(std::span<const std::vector<Point>> rings,
                                                FillRule rule, double spacing, double angleDegrees,
                                                Point anchor) {
  std::vector<std::pair<Point, Point>> lines;
  if (!(spacing > 0) || !std::isfinite(angleDegrees)) return lines;
  const double degrees = std::fmod(std::fmod(angleDegrees, 360.0) + 360.0, 360.0);
  const double a = degrees * std::numbers::pi / 180;
  double c = std::cos(a), s = std::sin(a);
  // Right angles exactly, so that lines along the edges of a rectangle fall
  // where the edges are.
  if (degrees == 0) c = 1, s = 0;
  if (degrees == 90) c = 0, s = 1;
  if (degrees == 180) c = -1, s = 0;
  if (degrees == 270) c = 0, s = -1;
  // Turn the rings so that the hatch lines run along u, at constant v.
  struct Edge {
    double u0, v0, u1, v1;
  };
  std::vector<Edge> edges;
  double vMin = INFINITY, vMax = -INFINITY;
  for (const auto& ring : rings) {
    if (ring.size() < 2) continue;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point p = ring[i], q = ring[(i + 1) % ring.size()];
      const double pu = p.x * c + p.y * s, pv = -p.x * s + p.y * c;
      const double qu = q.x * c + q.y * s, qv = -q.x * s + q.y * c;
      vMin = std::min({vMin, pv, qv});
      vMax = std::max({vMax, pv, qv});
      if (pv != qv) edges.push_back({pu, pv, qu, qv});
    }
  }
  if (edges.empty() || !std::isfinite(vMax - vMin)) return lines;
  const double maxLines =
      std::min(kMaxHatchLines, kMaxHatchWork / static_cast<double>(edges.size()));
  spacing = std::max(spacing, (vMax - vMin) / std::max(1.0, maxLines));
  // The lines lie at v = v0 + k * spacing for whole k.
  const double v0 = -anchor.x * s + anchor.y * c;
  if (!std::isfinite(v0)) return lines;
  std::vector<std::pair<double, int>> crossings;
  for (double k = std::ceil((vMin - v0) / spacing); v0 + k * spacing <= vMax; k += 1) {
    const double v = v0 + k * spacing;
    crossings.clear();
    for (const Edge& e : edges) {
      const bool up = e.v1 > e.v0;
      const double lo = up ? e.v0 : e.v1, hi = up ? e.v1 : e.v0;
      if (v < lo || v >= hi) continue;  // half-open: a vertex counts once
      const double u = e.u0 + (e.u1 - e.u0) * (v - e.v0) / (e.v1 - e.v0);
      crossings.push_back({u, up ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    // Inside stretches that touch (non-zero winding across an inner edge)
    // make one line.
    int winding = 0;
    bool open = false;
    double u0 = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding = rule == FillRule::kEvenOdd ? winding ^ 1 : winding + crossings[i].second;
      if (winding != 0 && !open) {
        open = true;
        u0 = crossings[i].first;
      } else if (winding == 0 && open) {
        open = false;
        const double u1 = crossings[i].first;
        if (u1 > u0)
          lines.push_back({{u0 * c - v * s, u0 * s + v * c}, {u1 * c - v * s, u1 * s + v * c}});
      }
    }
    if (open && !crossings.empty()) {
      const double u1 = crossings.back().first;
      if (u1 > u0)
        lines.push_back({{u0 * c - v * s, u0 * s + v * c}, {u1 * c - v * s, u1 * s + v * c}});
    }
  }
  return lines;
}

}  // namespace hpgl::standard
