// The standard dialect's interpreter: arcs, circles, wedges, rectangles,
// ticks, and the polygon buffer with its fills and edges.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hpgl/standard_interpreter.h"

namespace hpgl::standard {

namespace {

Point Clamp(Point p) {
  return {std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit),
          std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit)};
}

}  // namespace

std::vector<Point> Interpreter::ArcInPlotter(Point centreUser, Point startPlotter, double sweep,
                                             double chord) const {
  const UnitMap m = Units();
  std::vector<Point> points = ArcPoints(centreUser, m.ToUser(startPlotter), sweep, chord);
  for (Point& p : points) {
    p = m.ToPlotter(p);
    p = {std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit),
         std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit)};
  }
  return points;
}

// CI r[,chord]: a whole circle about the pen, drawn whatever the pen's state,
// from the point at angle 0 (180 for a negative radius); the pen stays at
// the centre.
void Interpreter::Circle(const std::vector<double>& n) {
  if (n.empty()) {
    state_.error = 2;
    return;
  }
  const UnitMap m = Units();
  const Point centre = m.ToUser(state_.pen);
  const Point startPlotter = m.ToPlotter({centre.x + n[0], centre.y});
  const double chord =
      ChordDegrees(n.size() >= 2 ? std::optional(n[1]) : std::nullopt, std::fabs(n[0]));
  std::vector<Point> ring{startPlotter};
  if (n[0] != 0) {
    const std::vector<Point> arc = ArcInPlotter(centre, startPlotter, 360, chord);
    ring.insert(ring.end(), arc.begin(), arc.end());
  }
  if (state_.polygonMode) {
    PolygonRing(ring);
    return;
  }
  if (ring.size() == 1) ring.push_back(ring.front());
  for (std::size_t i = 1; i < ring.size(); ++i) DrawLine(ring[i - 1], ring[i]);
}

// AA x,y,sweep[,chord] / AR dx,dy,...: an arc from the pen about a centre,
// drawn when the pen is down; the pen ends at the arc's end.
void Interpreter::Arc(const std::vector<double>& n, bool relative) {
  if (n.size() < 3) {
    state_.error = 2;
    return;
  }
  const UnitMap m = Units();
  const Point pen = m.ToUser(state_.pen);
  const Point centre = relative ? Point{pen.x + n[0], pen.y + n[1]} : Point{n[0], n[1]};
  const double chord = ChordDegrees(n.size() >= 4 ? std::optional(n[3]) : std::nullopt,
                                    std::hypot(pen.x - centre.x, pen.y - centre.y));
  FollowPath(ArcInPlotter(centre, state_.pen, n[2], chord));
}

// The pen follows the points (plotter units) as PD or PU would, drawing when
// it is down, into the polygon buffer in polygon mode.
void Interpreter::FollowPath(const std::vector<Point>& points) {
  for (const Point& p : points) {
    if (state_.polygonMode) {
      PolygonAdd(state_.pen, p, state_.penDown);
    } else if (state_.penDown) {
      DrawLine(state_.pen, p);
    }
    state_.pen = p;
  }
  state_.carriageReturn = state_.pen;
}

// AT xi,yi,xe,ye[,chord] / RT (both points relative to the pen): the arc
// from the pen through the intermediate point to the end point.
void Interpreter::ThreePointArc(const std::vector<double>& n, bool relative) {
  if (n.size() < 4) {
    state_.error = 2;
    return;
  }
  const UnitMap m = Units();
  const Point s = m.ToUser(state_.pen);
  const Point i = relative ? Point{s.x + n[0], s.y + n[1]} : Point{n[0], n[1]};
  const Point e = relative ? Point{s.x + n[2], s.y + n[3]} : Point{n[2], n[3]};
  const Point end = Clamp(m.ToPlotter(e));
  const std::optional<double> tolerance = n.size() >= 5 ? std::optional(n[4]) : std::nullopt;
  if (i == s || i == e) {
    FollowPath({end});
    return;
  }
  if (s == e) {
    // The circle through the intermediate point, its diameter from the pen.
    const Point centre{(s.x + i.x) / 2, (s.y + i.y) / 2};
    const double radius = std::hypot(i.x - s.x, i.y - s.y) / 2;
    FollowPath(ArcInPlotter(centre, state_.pen, 360, ChordDegrees(tolerance, radius)));
    return;
  }
  // The centre is where the perpendicular bisectors of s-i and s-e meet.
  const double ax = i.x - s.x, ay = i.y - s.y, bx = e.x - s.x, by = e.y - s.y;
  const double cross = ax * by - ay * bx;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  if (std::fabs(cross) <= 1e-12 * std::sqrt(a2 * b2)) {
    FollowPath({end});  // on a line: the circle has no finite centre
    return;
  }
  const Point centre{s.x + (by * a2 - ay * b2) / (2 * cross),
                     s.y + (ax * b2 - bx * a2) / (2 * cross)};
  const auto turn = [&](Point p) {  // counter-clockwise from s, 0 to 360
    const double d =
        (std::atan2(p.y - centre.y, p.x - centre.x) - std::atan2(s.y - centre.y, s.x - centre.x)) *
        180 / std::numbers::pi;
    return d < 0 ? d + 360 : d;
  };
  const double toEnd = turn(e);
  // Counter-clockwise when the intermediate point comes before the end.
  const double sweep = turn(i) < toEnd ? toEnd : toEnd - 360;
  const double radius = std::hypot(s.x - centre.x, s.y - centre.y);
  std::vector<Point> points =
      ArcInPlotter(centre, state_.pen, sweep, ChordDegrees(tolerance, radius));
  if (points.empty()) points.push_back(end);
  points.back() = end;
  FollowPath(points);
}

namespace {

// How far the direction of a-b turns into that of b-c, in degrees; 0 when
// either is no line.
double Turning(Point a, Point b, Point c) {
  const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0)) return 0;
  return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy)) * 180 / std::numbers::pi;
}

// The end points of the pieces of a cubic Bezier curve, each piece's control
// polygon turning by at most `chordDegrees` in all, or `depth` halvings deep.
void SplitBezier(Point p0, Point p1, Point p2, Point p3, double chordDegrees, int depth,
                 std::vector<Point>& out) {
  // The control polygon's turn; where a control point coincides with its
  // neighbour, the turn between the legs that remain.
  double turn = Turning(p0, p1, p2) + Turning(p1, p2, p3);
  if (p1 == p2) turn = Turning(p0, p1, p3);
  if (p0 == p1) turn = Turning(p0, p2, p3);
  if (p2 == p3) turn = Turning(p0, p1, p2);
  if (depth == 0 || turn <= chordDegrees) {
    out.push_back(p3);
    return;
  }
  const auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const Point a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
  const Point ab = mid(a, b), bc = mid(b, c), centre = mid(ab, bc);
  SplitBezier(p0, a, ab, centre, chordDegrees, depth - 1, out);
  SplitBezier(centre, bc, c, p3, chordDegrees, depth - 1, out);
}

}  // namespace

// BZ x1,y1,x2,y2,x3,y3[,...] / BR (each curve's points relative to its
// start): cubic Bezier curves from the pen, two control points and an end.
// A set of fewer than six numbers at the end is not drawn.
void Interpreter::Bezier(const std::vector<double>& n, bool relative) {
  if (n.size() % 6 != 0) state_.error = 2;
  const UnitMap m = Units();
  const double chord = ChordDegrees(std::nullopt, 0);
  std::vector<Point> points;
  for (std::size_t k = 0; k + 6 <= n.size(); k += 6) {
    const Point start = state_.pen;
    const auto at = [&](std::size_t j) {
      return Clamp(relative ? Point{start.x + n[j] * m.sx, start.y + n[j + 1] * m.sy}
                            : m.ToPlotter({n[j], n[j + 1]}));
    };
    points.clear();
    // The curve is taken in plotter units: a scaling maps a Bezier curve
    // onto the Bezier curve of the mapped points.
    SplitBezier(start, at(k), at(k + 2), at(k + 4), chord, kMaxBezierDepth, points);
    FollowPath(points);
  }
}

// The chord angle of an arc of `radius` (current units) for its chord
// parameter: degrees, or with CT 1 the greatest distance from the arc.
double Interpreter::ChordDegrees(std::optional<double> tolerance, double radius) const {
  if (!tolerance) return state_.chordAngle;
  if (!state_.chordDeviation) return *tolerance;
  const double d = std::fabs(*tolerance);
  if (!(radius > 0) || d >= 2 * radius) return 180;
  return 2 * std::acos(1 - d / radius) * 180 / std::numbers::pi;
}

// WG/EW r,start,sweep[,chord]: a pie slice about the pen, filled or edged;
// a whole turn is a circle without the line to the centre.
void Interpreter::Wedge(const std::vector<double>& n, bool fill) {
  if (n.size() < 3) {
    state_.error = 2;
    return;
  }
  if (state_.polygonMode) {
    state_.error = 3;
    return;
  }
  const UnitMap m = Units();
  const Point centre = m.ToUser(state_.pen);
  const double start = n[1] * std::numbers::pi / 180;
  const Point startPlotter =
      m.ToPlotter({centre.x + n[0] * std::cos(start), centre.y + n[0] * std::sin(start)});
  const double chord =
      ChordDegrees(n.size() >= 4 ? std::optional(n[3]) : std::nullopt, std::fabs(n[0]));
  const double sweep = std::clamp(n[2], -360.0, 360.0);
  std::vector<Point> ring;
  if (std::fabs(sweep) < 360) ring.push_back(state_.pen);
  ring.push_back(startPlotter);
  const std::vector<Point> arc = ArcInPlotter(centre, startPlotter, sweep, chord);
  ring.insert(ring.end(), arc.begin(), arc.end());
  if (std::fabs(sweep) >= 360 && ring.size() > 1) ring.pop_back();  // the end is the start
  if (fill) {
    FillArea({ring}, FillRule::kEvenOdd);
  } else {
    Outline(ring);
  }
}

// RA/RR (filled) and EA/ER (edged) x,y: the rectangle between the pen and a
// corner; the pen stays.
void Interpreter::Rectangle(const std::vector<double>& n, bool relative, bool fill) {
  if (n.size() < 2) {
    state_.error = 2;
    return;
  }
  if (state_.polygonMode) {
    state_.error = 3;
    return;
  }
  const UnitMap m = Units();
  const Point a = state_.pen;
  Point c = relative ? Point{a.x + n[0] * m.sx, a.y + n[1] * m.sy} : m.ToPlotter({n[0], n[1]});
  c = {std::clamp(c.x, -kCoordinateLimit, kCoordinateLimit),
       std::clamp(c.y, -kCoordinateLimit, kCoordinateLimit)};
  const std::vector<Point> ring{a, {c.x, a.y}, c, {a.x, c.y}};
  if (fill) {
    FillArea({ring}, FillRule::kEvenOdd);
  } else {
    Outline(ring);
  }
}

void Interpreter::Outline(const std::vector<Point>& ring) {
  for (std::size_t i = 0; i < ring.size(); ++i) DrawLine(ring[i], ring[(i + 1) % ring.size()]);
}

// XT/YT: a tick across the pen's place, TL's lengths in percent of P2-P1
// (above and below, or right and left); the pen stays.
void Interpreter::Tick(bool alongY) {
  const Point p = state_.pen;
  const double span = alongY ? state_.p2.y - state_.p1.y : state_.p2.x - state_.p1.x;
  const double plus = std::fabs(span) * state_.tickPositive / 100;
  const double minus = std::fabs(span) * state_.tickNegative / 100;
  if (alongY) {
    DrawLine({p.x, p.y - minus}, {p.x, p.y + plus});
  } else {
    DrawLine({p.x - minus, p.y}, {p.x + plus, p.y});
  }
}

// --- The polygon buffer -----------------------------------------------------

void Interpreter::PolygonMode(const std::vector<double>& n) {
  const int mode = n.empty() ? 0 : static_cast<int>(std::clamp(n[0], -1.0, 3.0));
  switch (mode) {
    case 0:
      ++polygonSerial_;
      polygon_.clear();
      polygonPoints_ = 1;
      polygon_.push_back({{state_.pen}, {false}});
      state_.polygonMode = true;
      break;
    case 1:
      if (!state_.polygonMode) break;
      if (polygon_.back().points.size() > 1) {
        polygon_.back().closedDown = state_.penDown;
        polygon_.push_back({{state_.pen}, {false}});
        ++polygonPoints_;
      }
      break;
    case 2:
      if (state_.polygonMode) polygon_.back().closedDown = state_.penDown;
      state_.polygonMode = false;
      break;
    default: state_.error = 3;
  }
}

void Interpreter::PolygonAdd(Point, Point to, bool down) {
  ++polygonSerial_;
  // A pen-up move to where a sub-polygon begins sets its first point; any
  // other pen-up move begins the next sub-polygon there.
  if (!down) {
    if (polygon_.back().points.size() == 1) {
      polygon_.back().points.front() = to;
      return;
    }
    if (polygonPoints_ >= kMaxPolygonPoints) {
      state_.error = 3;
      return;
    }
    polygon_.push_back({{to}, {false}});
    ++polygonPoints_;
    return;
  }
  Ring& ring = polygon_.back();
  if (polygonPoints_ >= kMaxPolygonPoints) {
    state_.error = 3;
    return;
  }
  ring.points.push_back(to);
  ring.down.push_back(down);
  ++polygonPoints_;
}

// A closed shape of its own (CI in polygon mode) is a sub-polygon; the next
// moves start another at the pen.
void Interpreter::PolygonRing(const std::vector<Point>& points) {
  ++polygonSerial_;
  if (polygonPoints_ + points.size() + 1 > kMaxPolygonPoints) {
    state_.error = 3;
    return;
  }
  if (polygon_.back().points.size() <= 1) {
    polygonPoints_ -= polygon_.back().points.size();
    polygon_.pop_back();
  }
  polygon_.push_back({points, std::vector<bool>(points.size(), true)});
  polygon_.back().down.front() = false;
  polygon_.push_back({{state_.pen}, {false}});
  polygonPoints_ += points.size() + 1;
}

void Interpreter::FillPolygon(const std::vector<double>& n) {
  if (state_.polygonMode) {
    state_.error = 3;
    return;
  }
  if (state_.selectedPen == 0) return;
  const FillRule rule = !n.empty() && n[0] == 1 ? FillRule::kNonZero : FillRule::kEvenOdd;
  // The buffer clipped to the page is kept until the buffer, the clip area
  // or the rotation changes: a file may fill one large polygon many times.
  const Rect clip = ClipRect();
  if (filledSerial_ != polygonSerial_ || filledClip_ != clip ||
      filledRotation_ != state_.rotation) {
    std::vector<std::vector<Point>> rings;
    for (const Ring& ring : polygon_)
      if (ring.points.size() >= 3) rings.push_back(ring.points);
    filledRings_ = ClippedPhysical(rings);
    filledSerial_ = polygonSerial_;
    filledClip_ = clip;
    filledRotation_ = state_.rotation;
    lastFill_.clear();
  }
  // The same fill again with nothing drawn since adds nothing to the page.
  const PenSlot& slot = state_.pens[PaletteIndex(state_.selectedPen)];
  const FillType& f = state_.fill;
  const LineType& lt = state_.lineType;
  const std::vector<double> fill{static_cast<double>(drawSerial_),
                                 static_cast<double>(rule),
                                 static_cast<double>(f.type),
                                 f.spacing,
                                 f.angle,
                                 f.level,
                                 static_cast<double>(state_.selectedPen),
                                 static_cast<double>(slot.color.r),
                                 static_cast<double>(slot.color.g),
                                 static_cast<double>(slot.color.b),
                                 PenWidth(),
                                 lt.solid ? 1.0 : 0.0,
                                 Diagonal()};
  if (fill == lastFill_ && lt.solid) return;
  FillClipped(filledRings_, rule);
  lastFill_ = fill;
  lastFill_[0] = static_cast<double>(drawSerial_);
}

// EP: only what was defined with the pen down, as HP-GL/2 strokes it: the
// pen-down edges, and a closing edge where PM1 or PM2 closed the
// sub-polygon with the pen down. (FP closes every sub-polygon.)
void Interpreter::EdgePolygon() {
  if (state_.polygonMode) {
    state_.error = 3;
    return;
  }
  for (const Ring& ring : polygon_) {
    const auto& p = ring.points;
    for (std::size_t i = 1; i < p.size(); ++i)
      if (ring.down[i]) DrawLine(p[i - 1], p[i]);
    if (ring.closedDown && p.size() >= 3 && p.back() != p.front()) DrawLine(p.back(), p.front());
  }
}

}  // namespace hpgl::standard
