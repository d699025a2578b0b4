// The standard dialect's interpreter: arcs, circles, wedges, rectangles,
// ticks, and the polygon buffer with its fills and edges.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "hpgl/standard_interpreter.h"

namespace hpgl::standard {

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
  const double chord = n.size() >= 2 ? n[1] : state_.chordAngle;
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
  const double chord = n.size() >= 4 ? n[3] : state_.chordAngle;
  for (const Point& p : ArcInPlotter(centre, state_.pen, n[2], chord)) {
    if (state_.polygonMode) {
      PolygonAdd(state_.pen, p, state_.penDown);
    } else if (state_.penDown) {
      DrawLine(state_.pen, p);
    }
    state_.pen = p;
  }
  state_.carriageReturn = state_.pen;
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
  const double chord = n.size() >= 4 ? n[3] : state_.chordAngle;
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
      polygon_.clear();
      polygonPoints_ = 1;
      polygon_.push_back({{state_.pen}, {false}});
      state_.polygonMode = true;
      break;
    case 1:
      if (!state_.polygonMode) break;
      if (polygon_.back().points.size() > 1) {
        polygon_.push_back({{state_.pen}, {false}});
        ++polygonPoints_;
      }
      break;
    case 2: state_.polygonMode = false; break;
    default: state_.error = 3;
  }
}

void Interpreter::PolygonAdd(Point, Point to, bool down) {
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
  std::vector<std::vector<Point>> rings;
  for (const Ring& ring : polygon_)
    if (ring.points.size() >= 3) rings.push_back(ring.points);
  if (rings.empty()) return;
  FillArea(rings, !n.empty() && n[0] == 1 ? FillRule::kNonZero : FillRule::kEvenOdd);
}

// EP: the edges drawn with the pen down, and each sub-polygon's closing edge.
void Interpreter::EdgePolygon() {
  if (state_.polygonMode) {
    state_.error = 3;
    return;
  }
  for (const Ring& ring : polygon_) {
    const auto& p = ring.points;
    for (std::size_t i = 1; i < p.size(); ++i)
      if (ring.down[i]) DrawLine(p[i - 1], p[i]);
    if (p.size() >= 3 && p.back() != p.front()) DrawLine(p.back(), p.front());
  }
}

}  // namespace hpgl::standard
