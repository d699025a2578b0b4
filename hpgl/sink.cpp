/*
 * Draws a hatched area with the sink's own basic operations, choosing between a plain fill and
 * separate lines.
 */
#include "hpgl/sink.h"

#include "hpgl/standard_geometry.h"

namespace hpgl {

void Sink::HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                        const Hatch& hatch) {
  // With the default Resolution() of 0, only a spacing of 0 or less is filled.
  if (hatch.spacing <= Resolution()) {
    FillPolygon(rings, rule);
    return;
  }
  for (const auto& [from, to] :
       standard::HatchLines(rings, rule, hatch.spacing, hatch.angleDegrees, hatch.anchor)) {
    MoveTo(from);
    Polyline({&to, 1});
  }
}

}  // namespace hpgl
