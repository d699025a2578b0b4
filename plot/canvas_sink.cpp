#include "plot/canvas_sink.h"

#include <algorithm>
#include <cmath>

namespace {

int Whole(double value) { return static_cast<int>(std::lround(value)); }

TPointF Fine(hpgl::Point p) { return {p.x, p.y}; }

std::vector<std::vector<TPointF>> FineRings(std::span<const std::vector<hpgl::Point>> rings) {
  std::vector<std::vector<TPointF>> fine;
  fine.reserve(rings.size());
  for (const std::vector<hpgl::Point>& ring : rings) {
    std::vector<TPointF>& out = fine.emplace_back();
    out.reserve(ring.size());
    for (const hpgl::Point& p : ring) out.push_back(Fine(p));
  }
  return fine;
}

TFillRule Rule(hpgl::FillRule rule) {
  return rule == hpgl::FillRule::kEvenOdd ? TFillRule::EvenOdd : TFillRule::NonZero;
}

// Long polylines are handed on in pieces, so that the canvas's painter never
// holds a path of millions of points (a dash pattern restarts at a cut).
constexpr std::size_t kMaxPathPoints = 4096;

// The widest pen that a raster canvas draws one pixel wide, pixel by pixel
// and clipped as it goes; wider ones are stroked.
constexpr double kThinWidth = 1.5;

// The part [t0, t1] of the segment a-b inside the box (Liang and Barsky);
// false when none is.
bool ClipSegment(TPointF a, TPointF b, const hpgl::Bounds& box, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.X - box.x1, box.x2 - a.X, a.Y - box.y1, box.y2 - a.Y};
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

TPointF Along(TPointF a, TPointF b, double t) {
  return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}

// The length after which a dash pattern of a pen `width` wide repeats as
// the canvas strokes it: each length at least a thousandth of the width, an
// odd count run twice. 0 for a solid line, not finite for one whose pattern
// cannot be followed.
double DashPeriod(const std::vector<double>& lengths, double width) {
  double period = 0;
  for (double length : lengths) period += std::max(length, 1e-3 * width);
  if (lengths.size() % 2 != 0) period *= 2;
  return period > 0 || lengths.empty() ? period : HUGE_VAL;
}

}  // namespace

void TCanvasSink::SetVisible(const hpgl::Bounds& visible) { FVisible = visible; }

void TCanvasSink::DrawPath(std::span<const TPointF> path) {
  const double width = FCanvas->Pen()->FineWidth;
  if (!FVisible || !(width > kThinWidth) || !std::isfinite(width) ||
      !std::isfinite(DashPeriod(FCanvas->Pen()->DashLengths, width))) {
    DrawPart(path);
    return;
  }
  DrawVisibleParts(path);
}

void TCanvasSink::DrawPart(std::span<const TPointF> part) {
  if (FBySpans) {
    FCanvas->PolylineFBySpans(part);
  } else {
    FCanvas->PolylineF(part);
  }
}

void TCanvasSink::DrawVisibleParts(std::span<const TPointF> path) {
  const double width = FCanvas->Pen()->FineWidth;
  const double period = DashPeriod(FCanvas->Pen()->DashLengths, width);
  // A part ends on the box's edge with a cap half the width across: far
  // enough out, neither it nor a stray pixel of it shows.
  const double margin = width + 4;
  const hpgl::Bounds box{FVisible->x1 - margin, FVisible->y1 - margin, FVisible->x2 + margin,
                         FVisible->y2 + margin};
  // Where along the path each point lies.
  std::vector<double> along(path.size(), 0);
  for (std::size_t k = 1; k < path.size(); ++k) {
    along[k] = along[k - 1] + std::hypot(path[k].X - path[k - 1].X, path[k].Y - path[k - 1].Y);
  }
  std::vector<TPointF> part;
  const auto draw = [&] {
    if (part.size() >= 2) DrawPart(part);
    part.clear();
  };
  for (std::size_t k = 1; k < path.size(); ++k) {
    const TPointF a = path[k - 1], b = path[k];
    double t0, t1;
    if (!ClipSegment(a, b, box, t0, t1)) {
      draw();
      continue;
    }
    if (part.empty()) {
      if (period > 0) {
        // Back to the last start of the pattern, which may lie on an
        // earlier segment.
        const double enter = along[k - 1] + t0 * (along[k] - along[k - 1]);
        const double start = std::floor(enter / period) * period;
        std::size_t j = k - 1;
        while (j > 0 && along[j] > start) --j;
        const double length = along[j + 1] - along[j];
        part.push_back(length > 0 ? Along(path[j], path[j + 1], (start - along[j]) / length)
                                  : path[j]);
        for (std::size_t m = j + 1; m < k; ++m) part.push_back(path[m]);
      } else {
        part.push_back(t0 > 0 ? Along(a, b, t0) : a);
      }
    }
    part.push_back(t1 < 1 ? Along(a, b, t1) : b);
    if (t1 < 1) draw();
  }
  draw();
}

TCanvasSink::~TCanvasSink() { Flush(); }

void TCanvasSink::Flush() {
  if (FPath.size() >= 2) DrawPath(FPath);
  if (!FPath.empty()) FPath.erase(FPath.begin(), FPath.end() - 1);
}

void TCanvasSink::SetCanvas(TCanvas* canvas) {
  Flush();
  FPath.clear();
  FCanvas = canvas;
}

void TCanvasSink::EndPage() {
  Flush();
  FPath.clear();
}

void TCanvasSink::SetPenColor(hpgl::Color color) {
  Flush();
  FCanvas->Pen()->Color = static_cast<TColor>(color.r | (color.g << 8) | (color.b << 16));
}

void TCanvasSink::SetPenWidth(double width) {
  if (FUnits == TUnits::Whole) {
    FCanvas->Pen()->Width = Whole(width);
    return;
  }
  Flush();
  FCanvas->Pen()->FineWidth = width;
}

void TCanvasSink::SetDash(const hpgl::Dash& dash) {
  if (FUnits == TUnits::Whole) {
    switch (dash.kind) {
      case hpgl::Dash::kSolid: FCanvas->Pen()->Style = psSolid; break;
      case hpgl::Dash::kDotted: FCanvas->Pen()->Style = psDot; break;
      case hpgl::Dash::kPattern: FCanvas->Pen()->Style = psDash; break;
    }
    return;
  }
  Flush();
  std::vector<double>& lengths = FCanvas->Pen()->DashLengths;
  switch (dash.kind) {
    case hpgl::Dash::kSolid: lengths.clear(); break;
    case hpgl::Dash::kDotted: {
      const double width = std::max(FCanvas->Pen()->FineWidth, 1.0);
      lengths = {0, 2 * width};
      break;
    }
    case hpgl::Dash::kPattern: lengths = dash.lengths; break;
  }
}

void TCanvasSink::MoveTo(hpgl::Point to) {
  if (FUnits == TUnits::Whole) {
    FCanvas->MoveTo(Whole(to.x), Whole(to.y));
    return;
  }
  if (!FPath.empty() && FPath.back() == Fine(to)) return;  // the polyline runs on
  Flush();
  FPath.clear();
  FPath.push_back(Fine(to));
}

void TCanvasSink::LineTo(hpgl::Point to) {
  if (FUnits == TUnits::Whole) {
    FCanvas->LineTo(Whole(to.x), Whole(to.y));
    return;
  }
  if (FPath.empty()) FPath.push_back(Fine(to));
  FPath.push_back(Fine(to));
  if (FPath.size() >= kMaxPathPoints) Flush();
}

void TCanvasSink::Polyline(std::span<const hpgl::Point> points) {
  for (const hpgl::Point& p : points) LineTo(p);
}

void TCanvasSink::Dot(hpgl::Point at) {
  if (FUnits == TUnits::Whole) {
    hpgl::Sink::Dot(at);
    return;
  }
  Flush();
  const TPointF dot[] = {Fine(at)};
  FCanvas->PolylineF(dot);
  FPath.assign(1, Fine(at));
}

void TCanvasSink::FillPolygon(std::span<const std::vector<hpgl::Point>> rings,
                              hpgl::FillRule rule) {
  if (FUnits == TUnits::Whole) return;
  Flush();
  const std::vector<std::vector<TPointF>> fine = FineRings(rings);
  FCanvas->PolygonF(fine, Rule(rule));
}

void TCanvasSink::HatchPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule,
                               const hpgl::Hatch& hatch) {
  if (!DrawsHatchesWhole() || hatch.spacing <= Resolution()) {
    hpgl::Sink::HatchPolygon(rings, rule, hatch);
    return;
  }
  Flush();
  const std::vector<std::vector<TPointF>> fine = FineRings(rings);
  if (!FCanvas->HatchF(fine, Rule(rule), {hatch.spacing, hatch.angleDegrees, Fine(hatch.anchor)})) {
    hpgl::Sink::HatchPolygon(rings, rule, hatch);
  }
}

void TCanvasSink::Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) {
  if (FUnits == TUnits::Whole) {
    FCanvas->Font()->Size = Whole(style.height);
    FCanvas->TextOut(Whole(at.x), Whole(at.y), utf8);
    return;
  }
  Flush();
  TTextLayout layout;
  layout.Height = style.height;
  layout.CellWidth = style.cellWidth;
  layout.RunX = style.runX;
  layout.RunY = style.runY;
  layout.Slant = style.slant;
  layout.HAlign = style.hAlign == hpgl::HAlign::kLeft     ? TTextLayout::Left
                  : style.hAlign == hpgl::HAlign::kCenter ? TTextLayout::Center
                                                          : TTextLayout::Right;
  layout.VAlign = style.vAlign == hpgl::VAlign::kBottom   ? TTextLayout::Bottom
                  : style.vAlign == hpgl::VAlign::kMiddle ? TTextLayout::Middle
                                                          : TTextLayout::Top;
  layout.Family = style.face.family == hpgl::TextFace::kSerif  ? TTextLayout::Serif
                  : style.face.family == hpgl::TextFace::kSans ? TTextLayout::Sans
                                                               : TTextLayout::Plotter;
  layout.Proportional = style.face.proportional;
  layout.Italic = style.face.italic;
  layout.Bold = style.face.bold;
  FCanvas->TextOutF(Fine(at), utf8, layout);
}
