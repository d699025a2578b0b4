// The standard dialect's interpreter: what reaches the sink. Logical points
// (plotter units of the turned system) come in; line types are applied,
// lines are clipped to the window and gathered into polylines, and the pen's
// colour, width and dash are sent when they change.
#include <algorithm>
#include <cmath>

#include "hpgl/standard_interpreter.h"

namespace hpgl::standard {

namespace {

// HP-GL/2's eight patterns in percent of their period, dash first; 1-6
// are HP-GL/1's.
struct Pattern {
  int count;
  double parts[8];
};
constexpr Pattern kPatterns[kLineTypes + 1] = {{0, {}},
                                               {2, {0, 100}},
                                               {2, {50, 50}},
                                               {2, {70, 30}},
                                               {4, {80, 10, 0, 10}},
                                               {4, {70, 10, 10, 10}},
                                               {6, {50, 10, 10, 10, 10, 10}},
                                               {6, {70, 10, 0, 10, 0, 10}},
                                               {8, {50, 10, 0, 10, 10, 10, 0, 10}}};

// A polyline is handed on in pieces of at most this many points.
constexpr std::size_t kMaxPathPoints = 4096;

const Dash kSolidDash{};

}  // namespace

LinePattern DefaultLinePattern(int type) {
  LinePattern pattern;
  if (type < 1 || type > kLineTypes) return pattern;
  const Pattern& p = kPatterns[type];
  pattern.count = p.count;
  for (int i = 0; i < p.count; ++i) pattern.parts[i] = p.parts[i];
  return pattern;
}

bool Interpreter::PreparePen(const Dash* dash, std::optional<Color> color) {
  if (state_.selectedPen == 0) return false;
  const PenSlot& slot = state_.pens[PaletteIndex(state_.selectedPen)];
  const Color c = color.value_or(slot.color);
  const double width =
      state_.relativeWidths ? slot.width / 100 * Diagonal() : slot.width * kUnitsPerMm;
  const bool changes = sentColor_ != c || sentWidth_ != width || (dash && sentDash_ != *dash);
  if (!changes) return true;
  FlushPath();
  if (sentColor_ != c) sink_.SetPenColor(*(sentColor_ = c));
  if (sentWidth_ != width) sink_.SetPenWidth(*(sentWidth_ = width));
  if (dash && sentDash_ != *dash) sink_.SetDash(*(sentDash_ = *dash));
  return true;
}

double Interpreter::PatternPeriod() const {
  const LineType& lt = state_.lineType;
  return std::max(1.0, lt.absolute ? lt.percent * kUnitsPerMm : lt.percent / 100 * Diagonal());
}

const Dash& Interpreter::PatternDash() {
  // Kept between lines: a long polyline asks for it at every point.
  const LinePattern& p = state_.linePatterns[std::abs(state_.lineType.pattern)];
  const double period = PatternPeriod();
  if (patternDash_.kind == Dash::kPattern && patternOf_ == p && periodOf_ == period)
    return patternDash_;
  patternDash_ = Dash{Dash::kPattern, {}};
  for (int i = 0; i < p.count; ++i) patternDash_.lengths.push_back(p.parts[i] / 100 * period);
  patternOf_ = p;
  periodOf_ = period;
  return patternDash_;
}

void Interpreter::FlushPath() {
  if (path_.size() >= 2) {
    sink_.MoveTo(path_.front());
    sink_.Polyline(std::span<const Point>(path_).subspan(1));
  }
  path_.clear();
}

void Interpreter::StrokePhysical(Point a, Point b) {
  if (!ClipSegment(a, b, ClipRect())) return;
  if (a == b) {
    DotPhysical(a);
    return;
  }
  if (path_.empty() || path_.back() != a) {
    FlushPath();
    path_.push_back(a);
  } else if (path_.size() >= kMaxPathPoints) {
    FlushPath();
    path_.push_back(a);
  }
  path_.push_back(b);
  drawnOnPage_ = true;
  ++drawSerial_;
}

void Interpreter::DotPhysical(Point at) {
  if (!ClipRect().Contains(at)) return;
  FlushPath();
  sink_.Dot(at);
  lastDot_ = at;
  drawnOnPage_ = true;
  ++drawSerial_;
}

void Interpreter::DrawLine(Point from, Point to) {
  const LineType& lt = state_.lineType;
  const Point a = Physical(from), b = Physical(to);
  if (lt.solid || lt.pattern > 0) {
    if (PreparePen(lt.solid ? &kSolidDash : &PatternDash())) StrokePhysical(a, b);
    return;
  }
  if (!PreparePen(&kSolidDash)) return;
  if (lt.pattern == 0) {
    // Dots at the points only; a polyline's shared points get one dot.
    if (lastDot_ != a) DotPhysical(a);
    if (b != a) DotPhysical(b);
    return;
  }
  DrawAdaptive(a, b);
}

// An adaptive pattern fits each line: a whole number of periods and then
// the first dash once more, so that the line starts and ends on a dash.
void Interpreter::DrawAdaptive(Point a, Point b) {
  const LinePattern& p = state_.linePatterns[-state_.lineType.pattern];
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length == 0) {
    StrokePhysical(a, b);
    return;
  }
  const double nominal = PatternPeriod();
  const double first = p.parts[0] / 100;
  double periods = std::round(length / nominal - first);
  periods = std::clamp(periods, first == 0 ? 1.0 : 0.0, kMaxAdaptivePeriods);
  const double period = length / (periods + first);
  const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
  auto at = [&](double t) { return t >= length ? b : Point{a.x + ux * t, a.y + uy * t}; };
  double t = 0;
  for (double k = 0; k < periods; k += 1) {
    for (int i = 0; i < p.count; ++i) {
      const double part = p.parts[i] / 100 * period;
      if (i % 2 == 0) StrokePhysical(at(t), at(t + part));
      t += part;
    }
  }
  StrokePhysical(at(t), b);
}

std::vector<std::vector<Point>> Interpreter::ClippedPhysical(
    const std::vector<std::vector<Point>>& logicalRings) const {
  const Rect clip = ClipRect();
  std::vector<std::vector<Point>> rings;
  std::vector<Point> physical;
  for (const auto& ring : logicalRings) {
    physical.clear();
    physical.reserve(ring.size());
    for (const Point& p : ring) physical.push_back(Physical(p));
    std::vector<Point> cut = ClipRing(physical, clip);
    if (!cut.empty()) rings.push_back(std::move(cut));
  }
  return rings;
}

double Interpreter::PenWidth() const {
  const PenSlot& slot = state_.pens[PaletteIndex(state_.selectedPen)];
  return state_.relativeWidths ? slot.width / 100 * Diagonal() : slot.width * kUnitsPerMm;
}

void Interpreter::FillArea(const std::vector<std::vector<Point>>& logicalRings, FillRule rule) {
  if (state_.selectedPen == 0) return;
  FillClipped(ClippedPhysical(logicalRings), rule);
}

void Interpreter::FillClipped(const std::vector<std::vector<Point>>& rings, FillRule rule) {
  if (state_.selectedPen == 0 || rings.empty()) return;
  const FillType& fill = state_.fill;
  if (fill.type == 3 || fill.type == 4) {
    // The angle is measured from the turned system's x axis, and the lines
    // run through its origin.
    const double spacing = fill.spacing > 0 ? fill.spacing : 0.01 * Diagonal();
    const Point anchor = Physical({0, 0});
    const int passes = fill.type == 4 ? 2 : 1;
    const LineType& lt = state_.lineType;
    if (lt.solid) {
      if (!PreparePen(&kSolidDash)) return;
      FlushPath();
      for (int pass = 0; pass < passes; ++pass)
        sink_.HatchPolygon(rings, rule,
                           {spacing, fill.angle + 90 * pass + state_.rotation, anchor});
      drawnOnPage_ = true;
      ++drawSerial_;
      return;
    }
    // Patterned lines are drawn here, line by line, each with its pattern.
    for (int pass = 0; pass < passes; ++pass) {
      for (const auto& [from, to] :
           HatchLines(rings, rule, spacing, fill.angle + 90 * pass + state_.rotation, anchor))
        DrawLine(Logical(from), Logical(to));
    }
    return;
  }
  std::optional<Color> color;
  if (fill.type == 10) {
    // Shading: the pen's colour mixed with white by the level.
    const Color pen = state_.pens[PaletteIndex(state_.selectedPen)].color;
    auto mix = [&](std::uint8_t v) {
      return static_cast<std::uint8_t>(std::lround(255 - (255 - v) * fill.level / 100));
    };
    color = Color{mix(pen.r), mix(pen.g), mix(pen.b)};
  }
  if (!PreparePen(nullptr, color)) return;
  FlushPath();
  sink_.FillPolygon(rings, rule);
  drawnOnPage_ = true;
  ++drawSerial_;
}

void Interpreter::SendText(Point logicalAt, const std::string& text, const TextStyle& style) {
  const Point at = Physical(logicalAt);
  if (text.empty() || !ClipRect().Contains(at)) return;
  if (!PreparePen(nullptr)) return;
  FlushPath();
  sink_.Text(at, text, style);
  drawnOnPage_ = true;
  ++drawSerial_;
}

}  // namespace hpgl::standard
