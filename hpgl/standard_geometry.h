// Plane geometry the standard dialect's interpreter needs, free of any HP-GL
// state: clipping to a rectangle, arcs as chords, hatch lines inside
// polygons. Every function does bounded work for any input.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "hpgl/sink.h"

namespace hpgl::standard {

// An axis-parallel rectangle, x1 <= x2 and y1 <= y2.
struct Rect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Rect&) const = default;
  bool Contains(Point p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
  // The rectangle with corners a and b, in any order.
  static Rect Spanning(Point a, Point b);
  // The common part of two rectangles; empty (x1 > x2) when they are apart.
  Rect Intersect(const Rect& other) const;
  bool Empty() const { return x1 > x2 || y1 > y2; }
};

// Cuts the segment a-b to the part inside `r` (edges count as inside).
// Returns false, leaving a and b as they were, when no part is inside.
bool ClipSegment(Point& a, Point& b, const Rect& r);

// The part of a closed ring inside `r` (Sutherland-Hodgman). Clipping each
// ring of an area on its own keeps the winding of every point inside `r`, so
// both fill rules give the same inside after clipping. Empty when nothing
// of the ring is inside.
std::vector<Point> ClipRing(const std::vector<Point>& ring, const Rect& r);

// The points of an arc about `centre`, from `start` turning `sweepDegrees`
// (counter-clockwise when positive, at most one turn), in equal chords no
// wider than `chordDegrees` (taken as 0.5 to 180 degrees). The start point is
// not included; the last point is the arc's end.
std::vector<Point> ArcPoints(Point centre, Point start, double sweepDegrees, double chordDegrees);

// Lines `spacing` apart at `angleDegrees` to the x axis, one through
// `anchor`, cut to the inside of `rings` by `rule`. The work is
// capped: when the rings would need more than about kMaxHatchLines lines or
// kMaxHatchWork line-edge tests, the spacing is widened until they do not.
inline constexpr double kMaxHatchLines = 4096;
inline constexpr double kMaxHatchWork = 4e6;
std::vector<std::pair<Point, Point>> HatchLines(std::span<const std::vector<Point>> rings,
                                                FillRule rule, double spacing, double angleDegrees,
                                                Point anchor = {});

}  // namespace hpgl::standard
