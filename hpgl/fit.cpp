/*
 * Works out the scale and offsets that carry a drawing onto an output, and applies them to the
 * operations on their way to the output's sink. FitInto and AtRealSize only compute a Placement;
 * TransformSink holds one, sends positions through its Map and multiplies lengths by the scale
 * alone.
 */
#include "hpgl/fit.h"

#include <algorithm>
#include <cmath>

namespace hpgl {

Placement FitInto(const Bounds& drawing, double outputWidth, double outputHeight, double margin) {
  const double free = margin * std::min(outputWidth, outputHeight);
  // A margin above 0.5 would make the room negative and mirror the drawing; held at 0, it shrinks
  // it to a point.
  const double roomX = std::max(outputWidth - 2 * free, 0.0);
  const double roomY = std::max(outputHeight - 2 * free, 0.0);
  Placement placement;
  if (drawing.Width() > 0 && drawing.Height() > 0) {
    placement.scale = std::min(roomX / drawing.Width(), roomY / drawing.Height());
  } else if (drawing.Width() > 0) {
    placement.scale = roomX / drawing.Width();
  } else if (drawing.Height() > 0) {
    placement.scale = roomY / drawing.Height();
  }
  // The centres meet; y turns over.
  const double centreX = (drawing.x1 + drawing.x2) / 2;
  const double centreY = (drawing.y1 + drawing.y2) / 2;
  // A 1000 x 500 box from the origin, put into 200 x 200 with margin 0.1, has 160 of room each
  // way: scale 0.16, offsets 20 and 140. So (0,0) lands at (20,140) and (1000,500) at (180,60).
  placement.offsetX = outputWidth / 2 - placement.scale * centreX;
  placement.offsetY = outputHeight / 2 + placement.scale * centreY;
  return placement;
}

Placement AtRealSize(const Bounds& drawing) {
  Placement placement;
  placement.scale = kMillimetresPerUnit;
  placement.offsetX = -kMillimetresPerUnit * drawing.x1;
  placement.offsetY = kMillimetresPerUnit * drawing.y2;
  return placement;
}

void TransformSink::SetDash(const Dash& dash) {
  Dash scaled = dash;
  for (double& length : scaled.lengths) length *= at_.scale;
  out_.SetDash(scaled);
}

void TransformSink::Polyline(std::span<const Point> points) {
  mapped_.clear();
  for (const Point& p : points) mapped_.push_back(at_.Map(p));
  out_.Polyline(mapped_);
}

namespace {

std::vector<std::vector<Point>> MapRings(std::span<const std::vector<Point>> rings,
                                         const Placement& at) {
  std::vector<std::vector<Point>> mapped;
  mapped.reserve(rings.size());
  for (const std::vector<Point>& ring : rings) {
    std::vector<Point>& out = mapped.emplace_back();
    out.reserve(ring.size());
    for (const Point& p : ring) out.push_back(at.Map(p));
  }
  return mapped;
}

}  // namespace

void TransformSink::FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) {
  out_.FillPolygon(MapRings(rings, at_), rule);
}

void TransformSink::HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                                 const Hatch& hatch) {
  // Both spacings compared are in drawing units. The base class gets the rings unmapped because
  // its lines are mapped on their way out; mapping here too would apply the placement twice.
  if (!out_.DrawsHatchesWhole() || hatch.spacing <= Resolution()) {
    Sink::HatchPolygon(rings, rule, hatch);
    return;
  }
  // y turns over, and with it the sense of the angle (0 stays 0, not -0).
  const Hatch mapped{hatch.spacing * std::fabs(at_.scale), 0.0 - hatch.angleDegrees,
                     at_.Map(hatch.anchor)};
  out_.HatchPolygon(MapRings(rings, at_), rule, mapped);
}

void TransformSink::Text(Point at, const std::string& utf8, const TextStyle& style) {
  TextStyle turned = style;
  turned.height *= at_.scale;
  turned.cellWidth *= at_.scale;
  turned.runY = -style.runY;  // the same direction on the page, with y downward
  out_.Text(at_.Map(at), utf8, turned);
}

double TransformSink::Resolution() const {
  const double scale = std::fabs(at_.scale);
  // An output resolution of 1 at scale 0.16 is 6.25 drawing units; scale 0 gives 0 instead of a
  // division by zero.
  return scale > 0 ? out_.Resolution() / scale : 0;
}

}  // namespace hpgl
