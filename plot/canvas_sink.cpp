/*
 * Turns plotter drawing calls into canvas calls, either rounded and passed on at once or, in fine
 * units, gathered into polylines first. In fine mode MoveTo, LineTo and Polyline only add to
 * FPath, and Flush hands it to the canvas. The canvas pen is read when the path is drawn, so a pen
 * change or another kind of drawing has to flush first, or earlier lines would take the new pen or
 * land on top of later shapes. In whole mode FPath stays empty and Flush does nothing.
 */
#include "plot/canvas_sink.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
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

}  // namespace

// Lines still gathered are drawn here, so the canvas must outlive the sink.
TCanvasSink::~TCanvasSink() { Flush(); }

void TCanvasSink::Flush() {
  if (FPath.size() >= 2) FCanvas->PolylineF(FPath);
  // The last point stays as the start of the next piece, so a line that goes on after a flush
  // joins without a gap. A path of one point is kept as it is.
  if (!FPath.empty()) FPath.erase(FPath.begin(), FPath.end() - 1);
}

void TCanvasSink::SetCanvas(TCanvas* canvas) {
  Flush();
  // The point that Flush keeps belongs to the old canvas; left in place, it would start a line on
  // the new one.
  FPath.clear();
  FCanvas = canvas;
}

void TCanvasSink::EndPage() {
  Flush();
  FPath.clear();
}

void TCanvasSink::SetPenColor(hpgl::Color color) {
  Flush();
  // Red goes in the low byte: r 0x12, g 0x34, b 0x56 give 0x563412.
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
      // The gap follows the width in force now, and a width set later does not change it. Width 3
      // gives {0, 6}; width 0.5 counts as 1 and gives {0, 2}.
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
  // With no start point the line starts at its own end, so the path has the two points that Flush
  // needs to draw.
  if (FPath.empty()) FPath.push_back(Fine(to));
  FPath.push_back(Fine(to));
  if (FPath.size() >= kMaxPathPoints) Flush();
}

void TCanvasSink::Polyline(std::span<const hpgl::Point> points) {
  if (FUnits == TUnits::Whole || points.empty()) {
    for (const hpgl::Point& p : points) LineTo(p);
    return;
  }
  // As LineTo point by point, a piece at a time: the points of a large plot
  // pass here, and a call and a check each cost more than their copy.
  if (FPath.empty()) FPath.push_back(Fine(points.front()));
  while (!points.empty()) {
    if (FPath.size() >= kMaxPathPoints) Flush();
    // At least 1, because a full path was just flushed down to one point. From a path of one
    // point, 10000 points go in as 4095, 4095 and 1810.
    const std::size_t piece = std::min(points.size(), kMaxPathPoints - FPath.size());
    for (const hpgl::Point& p : points.first(piece)) FPath.push_back(Fine(p));
    points = points.subspan(piece);
  }
  if (FPath.size() >= kMaxPathPoints) Flush();
}

void TCanvasSink::Dot(hpgl::Point at) {
  if (FUnits == TUnits::Whole) {
    hpgl::Sink::Dot(at);
    return;
  }
  Flush();
  const TPointF dot[] = {Fine(at)};
  FCanvas->PolylineF(dot);
  // The dot becomes the start of a line that follows it.
  FPath.assign(1, Fine(at));
}

void TCanvasSink::FillPolygon(std::span<const std::vector<hpgl::Point>> rings,
                              hpgl::FillRule rule) {
  if (FUnits == TUnits::Whole) return;
  // Lines gathered before the fill must reach the canvas first, so that the fill lies over them.
  // The kept last point lets a line go on afterwards.
  Flush();
  const std::vector<std::vector<TPointF>> fine = FineRings(rings);
  FCanvas->PolygonF(fine, Rule(rule));
}

void TCanvasSink::HatchPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule,
                               const hpgl::Hatch& hatch) {
  // Spacing of one canvas unit or less is left to the base class, as is a canvas that draws no
  // hatching.
  if (!DrawsHatchesWhole() || hatch.spacing <= Resolution()) {
    hpgl::Sink::HatchPolygon(rings, rule, hatch);
    return;
  }
  Flush();
  const std::vector<std::vector<TPointF>> fine = FineRings(rings);
  // A false result means that the canvas did not take the hatch, so the base class draws it
  // instead.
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
  // Only the gathered line is drawn; its last point stays, so a text does not move the start of
  // the next line.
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
