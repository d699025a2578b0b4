// The standard dialect's interpreter: dispatch, page and units, moves, pens.
#include "hpgl/standard_interpreter.h"

#include <algorithm>
#include <cmath>

namespace hpgl::standard {

namespace {

// Packs two letters into one integer, so that instruction names can be switch labels: "IN" is 73 *
// 256 + 78 = 18766. It reads two characters without looking at the length, which Execute checks
// beforehand.
constexpr int Key(const char* name) { return name[0] * 256 + name[1]; }

// The HP-GL/2 default palette: 0 white, 1 black, 2 red, 3 green, 4 yellow,
// 5 blue, 6 magenta, 7 cyan; higher pens repeat 1-7.
Color DefaultColor(int pen) {
  static constexpr Color kColors[] = {{255, 255, 255}, {0, 0, 0},   {255, 0, 0},   {0, 255, 0},
                                      {255, 255, 0},   {0, 0, 255}, {255, 0, 255}, {0, 255, 255}};
  // Pen 8 gives (8 - 1) % 7 + 1 = 1, black again. Pen 0 is handled apart because white is not part
  // of the repeat.
  return kColors[pen == 0 ? 0 : (pen - 1) % 7 + 1];
}

// The plotting area of the A4 page before any IP, in the unturned system.
constexpr Rect kA4PlottingArea{603, 521, 10603, 7721};

double ClampCoordinate(double v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }
Point Clamp(Point p) { return {ClampCoordinate(p.x), ClampCoordinate(p.y)}; }

// A whole number from a parameter, held in a range where it is safe to use.
int Whole(double v, int lo, int hi) {
  // The clamp must come before the cast, since converting a double outside int's range is
  // undefined. Fractions are dropped toward zero: 2.9 gives 2.
  return static_cast<int>(
      std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

Interpreter::Interpreter(Sink& sink, Options options) : sink_(sink), options_(options) {
  Initialize(false);
}

// Serves IN (false) and DF (true). DF keeps the rotation, P1 and P2, the pen's place and state,
// the palette and the error; both put scaling, window, line and fill types, labels and pen widths
// back. The page size is touched by neither, so a size set by PS outlives IN. The flush comes
// first so that pending lines are dealt with before the settings change.
void Interpreter::Initialize(bool keepPlacement) {
  FlushPath();
  PageState& s = state_;
  if (!keepPlacement) {
    // Rotation and hard-clip area are set before DefaultP1P2, which maps the plotting area through
    // the current rotation.
    s.rotation = 0;
    s.hardClip = {0, 0, s.pageWidth, s.pageHeight};
    DefaultP1P2();
    // DefaultP1P2 ends in SetP1P2, which raises this flag, so it can only be cleared after that
    // call.
    s.p1p2Changed = false;
    s.pen = {0, 0};
    s.carriageReturn = {0, 0};
    s.penDown = false;
    s.selectedPen = 1;
    SetPalette(8);
    s.chordAngle = 5;
    s.chordDeviation = false;
    s.fillPenThickness = 0.3;
    s.initialized = true;
    s.error = 0;
  }
  s.scaling = Scaling{};
  s.window = s.hardClip;
  s.relative = false;
  s.lineType = LineType{};
  for (int type = 1; type <= kLineTypes; ++type) s.linePatterns[type] = DefaultLinePattern(type);
  s.fill = FillType{};
  s.label = LabelState{};
  s.relativeWidths = false;
  s.tickPositive = s.tickNegative = 0.5;
  for (PenSlot& slot : s.pens) slot.width = 0.35;
  s.polygonMode = false;
  bufferedLabel_.clear();
  polygon_.clear();
  polygonPoints_ = 0;
  ++polygonSerial_;
}

// Maps a point from the system RO turned to the unturned page; pageWidth and pageHeight are the
// unturned sizes at every rotation. At 90 degrees on a page 11040 wide, (0, 0) lands at (11040, 0)
// and (100, 0) at (11040, 100), so x runs up the page. Logical is the inverse, and the two must
// change together.
Point Interpreter::Physical(Point p) const {
  const double w = state_.pageWidth, h = state_.pageHeight;
  switch (state_.rotation) {
    case 90: return {w - p.y, p.x};
    case 180: return {w - p.x, h - p.y};
    case 270: return {p.y, h - p.x};
    default: return p;
  }
}

// Undoes Physical: at 90 degrees and a width of 11040, the page point (11040, 100) gives back
// (100, 0).
Point Interpreter::Logical(Point q) const {
  const double w = state_.pageWidth, h = state_.pageHeight;
  switch (state_.rotation) {
    case 90: return {q.y, w - q.x};
    case 180: return {w - q.x, h - q.y};
    case 270: return {h - q.y, q.x};
    default: return q;
  }
}

// The turn of Physical without its page offsets, for vectors rather than places: at 90 degrees (1,
// 0) becomes (0, 1). The length is kept.
Point Interpreter::PhysicalDirection(Point d) const {
  switch (state_.rotation) {
    case 90: return {-d.y, d.x};
    case 180: return {-d.x, -d.y};
    case 270: return {d.y, -d.x};
    default: return d;
  }
}

// The result is in unturned page coordinates, while window and hardClip are in the turned system.
// When clipping to the page is off, a window equal to the hard-clip area counts as no window, even
// if IW spelled it out, and the rectangle returned is then twice the coordinate limit in each
// direction.
Rect Interpreter::ClipRect() const {
  if (!options_.clipToPage && state_.window == state_.hardClip)
    return {-2 * kCoordinateLimit, -2 * kCoordinateLimit, 2 * kCoordinateLimit,
            2 * kCoordinateLimit};
  const Rect window = Rect::Spanning(Physical({state_.window.x1, state_.window.y1}),
                                     Physical({state_.window.x2, state_.window.y2}));
  if (!options_.clipToPage) return window;
  return window.Intersect({0, 0, state_.pageWidth, state_.pageHeight});
}

double Interpreter::Diagonal() const {
  return std::hypot(state_.p2.x - state_.p1.x, state_.p2.y - state_.p1.y);
}

// Pen and carriage-return point are taken to the page under the old rotation and brought back
// under the new one, so after RO they stand at the same spot on the paper. PS calls this with the
// rotation unchanged and the new size already stored; the two mappings then cancel out and the pen
// keeps its coordinates. Window, P1 and P2 return to their defaults, while the scaling stays and
// applies to the new P1 and P2.
void Interpreter::SetRotation(int degrees) {
  const Point pen = Physical(state_.pen), cr = Physical(state_.carriageReturn);
  state_.rotation = degrees;
  state_.pen = Logical(pen);
  state_.carriageReturn = Logical(cr);
  const bool turned = degrees == 90 || degrees == 270;
  state_.hardClip = {0, 0, turned ? state_.pageHeight : state_.pageWidth,
                     turned ? state_.pageWidth : state_.pageHeight};
  state_.window = state_.hardClip;
  DefaultP1P2();
}

// Turning the area swaps its corners about, so Spanning sorts them again and P1 is the lower left
// in the turned system. On A4 (width 11040) at 90 degrees the corners map to (521, 10437) and
// (7721, 437), which gives P1 (521, 437) and P2 (7721, 10437).
void Interpreter::DefaultP1P2() {
  const bool a4 = state_.pageWidth == kA4Width && state_.pageHeight == kA4Height;
  const Rect area = a4 ? kA4PlottingArea : Rect{0, 0, state_.pageWidth, state_.pageHeight};
  const Rect logical = Rect::Spanning(Logical({area.x1, area.y1}), Logical({area.x2, area.y2}));
  SetP1P2({logical.x1, logical.y1}, {logical.x2, logical.y2});
}

// P2 may lie left of or below P1; the order is kept, and Units() then gets a negative scale that
// mirrors the drawing. Clamping comes before the comparison because it can make two different
// far-off points equal.
void Interpreter::SetP1P2(Point p1, Point p2) {
  p1 = Clamp(p1);
  p2 = Clamp(p2);
  // P1 and P2 never coincide on an axis: the plotters moved P2 by one unit.
  if (p2.x == p1.x) p2.x += 1;
  if (p2.y == p1.y) p2.y += 1;
  state_.p1 = p1;
  state_.p2 = p2;
  state_.p1p2Changed = true;
}

// Works out scale and offset for plotter = user * s + o on each axis. The map is derived afresh
// from P1, P2 and the scaling at each call, so an IP after SC rescales later coordinates without
// another SC. With P1 (0, 0), P2 (10000, 7000) and SC 0,100,0,70 both scales are 100.
UnitMap Interpreter::Units() const {
  const Scaling& sc = state_.scaling;
  const Point p1 = state_.p1, p2 = state_.p2;
  UnitMap m;
  switch (sc.kind) {
    case Scaling::kOff: break;
    case Scaling::kAnisotropic:
      m.sx = (p2.x - p1.x) / (sc.xmax - sc.xmin);
      m.sy = (p2.y - p1.y) / (sc.ymax - sc.ymin);
      m.ox = p1.x - sc.xmin * m.sx;
      m.oy = p1.y - sc.ymin * m.sy;
      break;
    case Scaling::kIsotropic: {
      // One scale for both axes, the smaller; the spare room on the other
      // axis goes left (below) by the percentage given.
      const double ax = (p2.x - p1.x) / (sc.xmax - sc.xmin);
      const double ay = (p2.y - p1.y) / (sc.ymax - sc.ymin);
      // With P1 (0, 0), P2 (10000, 7000) and SC 0,100,0,100,1,50,50 the scales would be 100 and
      // 70, so 70 is used. The x range then takes 7000 of 10000 units, its centre is 1500 + 3500 =
      // 5000 and ox is 5000 - 50 * 70 = 1500: user x from 0 to 100 covers 1500 to 8500.
      const double s = std::min(std::fabs(ax), std::fabs(ay));
      // Each axis keeps its own sign, so a mirrored axis stays mirrored although both share one
      // size.
      m.sx = std::copysign(s, ax);
      m.sy = std::copysign(s, ay);
      const double usedX = s * std::fabs(sc.xmax - sc.xmin);
      const double usedY = s * std::fabs(sc.ymax - sc.ymin);
      const double cx =
          std::min(p1.x, p2.x) + (std::fabs(p2.x - p1.x) - usedX) * sc.left / 100 + usedX / 2;
      const double cy =
          std::min(p1.y, p2.y) + (std::fabs(p2.y - p1.y) - usedY) * sc.bottom / 100 + usedY / 2;
      // Centre is matched to centre, which holds whichever way the axis runs.
      m.ox = cx - (sc.xmin + sc.xmax) / 2 * m.sx;
      m.oy = cy - (sc.ymin + sc.ymax) / 2 * m.sy;
      break;
    }
    case Scaling::kFactor:
      // Here xmax and ymax hold plotter units per user unit, not the end of a range, and (xmin,
      // ymin) is the user point that falls on P1. SC 10,2,20,2,2 puts user (10, 20) on P1 with 2
      // plotter units to each user unit.
      m.sx = sc.xmax;
      m.sy = sc.ymax;
      m.ox = p1.x - sc.xmin * m.sx;
      m.oy = p1.y - sc.ymin * m.sy;
      break;
  }
  // A scale that overflowed is no scale at all.
  if (!std::isfinite(m.sx) || !std::isfinite(m.sy) || m.sx == 0 || m.sy == 0 ||
      !std::isfinite(m.ox) || !std::isfinite(m.oy))
    return UnitMap{};
  return m;
}

void Interpreter::SetScale(const std::vector<double>& n) {
  if (n.empty()) {
    state_.scaling = Scaling{};
    return;
  }
  if (n.size() < 4) {
    state_.error = 2;
    return;
  }
  // Built in a local copy, so that a refused SC sets the error and leaves the scaling in force as
  // it was.
  Scaling sc;
  sc.xmin = n[0];
  sc.xmax = n[1];
  sc.ymin = n[2];
  sc.ymax = n[3];
  // The range reaches one past the valid types on both sides, so clamping cannot turn a bad type
  // into a good one: 7 becomes 3 and is refused.
  const int type = n.size() >= 5 ? Whole(n[4], -1, 3) : 0;
  if (type == 0) {
    sc.kind = Scaling::kAnisotropic;
  } else if (type == 1) {
    sc.kind = Scaling::kIsotropic;
    if (n.size() >= 7) {
      sc.left = std::clamp(n[5], 0.0, 100.0);
      sc.bottom = std::clamp(n[6], 0.0, 100.0);
    }
  } else if (type == 2) {
    sc.kind = Scaling::kFactor;
  } else {
    state_.error = 3;
    return;
  }
  // Equal limits would make Units() divide by zero, and a factor of 0 would flatten an axis.
  const bool degenerate = sc.kind == Scaling::kFactor ? (sc.xmax == 0 || sc.ymax == 0)
                                                      : (sc.xmin == sc.xmax || sc.ymin == sc.ymax);
  if (degenerate) {
    state_.error = 3;
    return;
  }
  state_.scaling = sc;
}

void Interpreter::SetWindow(const std::vector<double>& n) {
  if (n.empty()) {
    state_.window = state_.hardClip;
    return;
  }
  if (n.size() < 4) {
    state_.error = 2;
    return;
  }
  // The corners are converted with the units in force now and stored in plotter units, so a later
  // SC or IP does not move the window.
  const UnitMap m = Units();
  const Rect w = Rect::Spanning(Clamp(m.ToPlotter({n[0], n[1]})), Clamp(m.ToPlotter({n[2], n[3]})));
  state_.window = options_.clipToPage ? w.Intersect(state_.hardClip) : w;
}

void Interpreter::EndPageIfDrawn() {
  // Pending lines belong to the page being closed, so they are flushed before the test and before
  // EndPage.
  FlushPath();
  if (!drawnOnPage_) return;
  sink_.EndPage();
  // Clearing the flag makes repeated calls harmless: PG, PG and then Finish end the page once, and
  // a page with nothing drawn sends no EndPage.
  drawnOnPage_ = false;
  ++drawSerial_;
  lastDot_.reset();
}

void Interpreter::Finish() { EndPageIfDrawn(); }

// --- Moves ------------------------------------------------------------------

void Interpreter::Move(const std::vector<double>& n, std::optional<bool> down,
                       std::optional<bool> relative) {
  // Pen state and mode are stored even when no coordinates follow, and whichever is not given
  // keeps its last value: after PD, the points of a PA are drawn. This is also why a continued
  // coordinate list needs no special handling here.
  if (down) state_.penDown = *down;
  if (relative) state_.relative = *relative;
  const UnitMap m = Units();
  // An odd number left over at the end has no partner and is ignored.
  for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
    // Relative pairs use only the scale, not the offset, and start from where MoveBy left the pen,
    // so they add up: unscaled, PR 10,0,10,0 from x = 0 ends at 20.
    const Point target = state_.relative
                             ? Point{state_.pen.x + n[i] * m.sx, state_.pen.y + n[i + 1] * m.sy}
                             : m.ToPlotter({n[i], n[i + 1]});
    MoveBy(target, state_.penDown);
  }
}

// Both Move and ExecutePolyline end here for each point. The old pen position is the start of the
// segment, so state_.pen may only change after the segment has been handed on. In polygon mode
// pen-up moves are passed on too, with `down` false, and no symbol is drawn.
void Interpreter::MoveBy(Point target, bool down) {
  target = Clamp(target);
  if (state_.polygonMode) {
    PolygonAdd(state_.pen, target, down);
  } else if (down) {
    DrawLine(state_.pen, target);
  }
  state_.pen = target;
  state_.carriageReturn = target;
  if (state_.label.symbol && !state_.polygonMode) Symbol(target);
}

void Interpreter::ExecutePolyline(const Command& c) {
  // The flag is a member because one run can span several records; a record that continues a run
  // must not treat its first pair as the run's first.
  if (!c.continues) peFirstPair_ = true;
  const UnitMap m = Units();
  for (const PolylineStep& step : c.steps) {
    // Execute checks only c.numbers, so the steps are checked here. A bad step is dropped and the
    // run goes on.
    if (!std::isfinite(step.x) || !std::isfinite(step.y)) continue;
    if (step.kind == PolylineStep::kSelectPen) {
      SelectPen(step.pen);
      continue;
    }
    // PE pairs are relative unless marked absolute, whatever PA or PR last set, and that mode is
    // left untouched.
    const Point target = step.absolute
                             ? m.ToPlotter({step.x, step.y})
                             : Point{state_.pen.x + step.x * m.sx, state_.pen.y + step.y * m.sy};
    // The first pair of a run moves with the pen as it is (or up after '<');
    // every later pair is drawn unless '<' lifts the pen for it.
    const bool down = !step.penUp && (peFirstPair_ ? state_.penDown : true);
    peFirstPair_ = false;
    // The pen stays as the last pair left it. Starting with the pen up, three pairs of which the
    // third has '<' give a move, a line and a move, and the pen is up afterwards.
    state_.penDown = down;
    MoveBy(target, down);
  }
}

// --- Pens -------------------------------------------------------------------

int Interpreter::PaletteIndex(int pen) const {
  // Folds pens past the palette back onto it, leaving out pen 0: with 8 pens, pen 8 gives 1, 14
  // gives 7 and 15 gives 1. The pen must not be negative, and SetPalette keeps the size at 2 or
  // more, so the divisor is at least 1.
  const int size = state_.paletteSize;
  if (pen < size) return pen;
  return (pen - 1) % (size - 1) + 1;
}

void Interpreter::SelectPen(int pen) {
  if (pen < 0) {
    state_.error = 3;
    return;
  }
  // Stored as given, even past the palette's end, so a later NP does not change the selected
  // number.
  state_.selectedPen = pen;
}

void Interpreter::SetPalette(int size) {
  state_.paletteSize = std::clamp(size, 2, kMaxPens);
  // All kMaxPens slots return to their default colours, not only those inside the palette, so NP
  // also drops what PC set. Widths are left alone.
  for (int i = 0; i < kMaxPens; ++i) state_.pens[i].color = DefaultColor(i);
}

void Interpreter::SetPenColor(const std::vector<double>& n) {
  if (n.empty()) {
    for (int i = 0; i < kMaxPens; ++i) state_.pens[i].color = DefaultColor(i);
    return;
  }
  const int pen = Whole(n[0], -1, kMaxPens);
  // Unlike PW, which folds a high pen number through PaletteIndex, PC refuses one past the
  // palette.
  if (pen < 0 || pen >= state_.paletteSize) {
    state_.error = 3;
    return;
  }
  if (n.size() < 4) {
    state_.pens[pen].color = DefaultColor(pen);
    return;
  }
  auto level = [](double v) {
    // Clamping comes before the narrowing, so that 300 gives 255 rather than wrapping round.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  state_.pens[pen].color = {level(n[1]), level(n[2]), level(n[3])};
}

void Interpreter::SetPenWidth(const std::vector<double>& n) {
  // The default depends on the unit WU chose, and matches the width WU itself gives the pens.
  const double width = n.empty() ? (state_.relativeWidths ? 0.1 : 0.35) : n[0];
  if (width < 0) {
    state_.error = 3;
    return;
  }
  if (n.size() >= 2) {
    const int pen = Whole(n[1], -1, 1 << 30);
    if (pen < 0) {
      state_.error = 3;
      return;
    }
    state_.pens[PaletteIndex(pen)].width = width;
    return;
  }
  for (PenSlot& slot : state_.pens) slot.width = width;
}

void Interpreter::SetLineType(const std::vector<double>& n) {
  LineType& lt = state_.lineType;
  if (n.empty()) {
    // Only the flag changes; length and mode stay stored, so a later LT with just a pattern number
    // uses them again.
    lt.solid = true;
    return;
  }
  const int pattern = Whole(n[0], -100, 100);
  if (pattern < -kLineTypes || pattern > kLineTypes) {
    state_.error = 3;
    return;
  }
  if (n.size() >= 2) {
    // A length without a mode means mode 0, even if the previous length was absolute. Both are
    // checked before anything is stored, so a refused LT leaves the line type as it was.
    const int mode = n.size() >= 3 ? Whole(n[2], -1, 2) : 0;
    if (!(n[1] > 0) || n[1] > 128 || (mode != 0 && mode != 1)) {
      state_.error = 3;
      return;
    }
    lt.percent = n[1];
    lt.absolute = mode == 1;
  }
  lt.solid = false;
  lt.pattern = pattern;
}

// UL index[,length,...]: the lengths in proportion to the period, dash
// first, at least one of them more than 0.
void Interpreter::SetUserLineType(const std::vector<double>& n) {
  if (n.empty()) {
    for (int type = 1; type <= kLineTypes; ++type)
      state_.linePatterns[type] = DefaultLinePattern(type);
    return;
  }
  // The sign is dropped, so -3 and 3 redefine the same pattern; 0.5 is cut to 0 and refused.
  const int type = Whole(std::fabs(n[0]), 0, 100);
  if (type < 1 || type > kLineTypes || n.size() - 1 > kMaxPatternParts) {
    state_.error = 3;
    return;
  }
  if (n.size() == 1) {
    state_.linePatterns[type] = DefaultLinePattern(type);
    return;
  }
  double sum = 0;
  for (std::size_t i = 1; i < n.size(); ++i) {
    if (n[i] < 0) {
      state_.error = 3;
      return;
    }
    sum += n[i];
  }
  if (!(sum > 0) || !std::isfinite(sum)) {
    state_.error = 3;
    return;
  }
  LinePattern pattern;
  // Lengths are stored as percentages of the period: UL 1,3,1 gives 75 and 25, and UL 1,2,1,1
  // gives 50, 25, 25 and then a closing gap of 0.
  for (std::size_t i = 1; i < n.size(); ++i) pattern.parts[pattern.count++] = n[i] / sum * 100;
  // An odd count ends on a dash that the next period's first dash continues.
  if (pattern.count % 2 != 0) pattern.parts[pattern.count++] = 0;
  state_.linePatterns[type] = pattern;
}

void Interpreter::SetFillType(const std::vector<double>& n) {
  FillType& f = state_.fill;
  if (n.empty()) {
    f = FillType{};
    return;
  }
  const int type = Whole(n[0], 0, 100);
  switch (type) {
    case 1:
    case 2:
    case 11: f.type = type; break;
    case 3:
    case 4:
      f.type = type;
      if (n.size() >= 2) {
        // Spacing in current units along x; 0 means the default.
        const double spacing = std::fabs(n[1] * Units().sx);
        // The spacing is stored in plotter units, so a later SC does not alter it: with a scale of
        // 40, a spacing of 5 is kept as 200. A product that overflows falls back to the default.
        f.spacing = std::isfinite(spacing) ? spacing : 0;
      }
      // A missing angle keeps the previous one. The remainder has the sign of the input, so -370
      // becomes -10.
      if (n.size() >= 3) f.angle = std::fmod(n[2], 360.0);
      break;
    case 10:
      f.type = type;
      if (n.size() >= 2) f.level = std::clamp(n[1], 0.0, 100.0);
      break;
    default: state_.error = 3;
  }
}

// --- Dispatch ---------------------------------------------------------------

void Interpreter::Execute(const Command& c) {
  // A new plot only ends the page; scaling, pens and the rest carry over until an instruction
  // resets them.
  if (c.kind == Command::kPlotStart) {
    EndPageIfDrawn();
    return;
  }
  // Checked once here for every handler, because clamping would let a NaN through to an integer
  // cast. One bad number refuses the whole instruction.
  for (double v : c.numbers) {
    if (!std::isfinite(v)) {
      state_.error = 3;
      return;
    }
  }
  if (c.name.size() != 2) {
    state_.error = 1;
    return;
  }
  const std::vector<double>& n = c.numbers;
  switch (Key(c.name.c_str())) {
    // Page and units.
    case Key("IN"): Initialize(false); break;
    case Key("DF"): Initialize(true); break;
    case Key("IP"):
      if (n.empty()) {
        DefaultP1P2();
      } else if (n.size() >= 2) {
        const Point p1{n[0], n[1]};
        // With P1 alone, P2 moves along and keeps its distance: from (0, 0) and (1000, 500), IP
        // 100,100 gives P2 (1100, 600).
        const Point p2 = n.size() >= 4 ? Point{n[2], n[3]}
                                       : Point{p1.x + state_.p2.x - state_.p1.x,
                                               p1.y + state_.p2.y - state_.p1.y};
        SetP1P2(p1, p2);
      } else {
        state_.error = 2;
      }
      break;
    case Key("IR"):
      if (n.empty()) {
        DefaultP1P2();
      } else if (n.size() >= 2) {
        const Rect& hc = state_.hardClip;
        auto at = [&](double px, double py) {
          // Percentages of the hard-clip area in the turned system: 50,50 on 11040 by 7721 is
          // (5520, 3860.5).
          return Point{hc.x1 + px / 100 * (hc.x2 - hc.x1), hc.y1 + py / 100 * (hc.y2 - hc.y1)};
        };
        const Point p1 = at(n[0], n[1]);
        const Point p2 = n.size() >= 4 ? at(n[2], n[3])
                                       : Point{p1.x + state_.p2.x - state_.p1.x,
                                               p1.y + state_.p2.y - state_.p1.y};
        SetP1P2(p1, p2);
      } else {
        state_.error = 2;
      }
      break;
    case Key("SC"): SetScale(n); break;
    case Key("IW"): SetWindow(n); break;
    case Key("RO"): {
      // Angles above 360 are clamped to 360, which the test below refuses, as it does -1.
      const int degrees = n.empty() ? 0 : Whole(n[0], -1, 360);
      if (degrees % 90 != 0 || degrees < 0 || degrees > 270) {
        state_.error = 3;
        break;
      }
      // A turn to where the system already stands changes nothing: an
      // instrument that sends RO; after its IP keeps its P1/P2.
      if (degrees == state_.rotation) break;
      FlushPath();
      SetRotation(degrees);
      break;
    }
    case Key("PS"):
      FlushPath();
      if (n.empty()) {
        state_.pageWidth = kA4Width;
        state_.pageHeight = kA4Height;
      } else {
        state_.pageWidth = std::clamp(n[0], 1.0, 4e6);
        // With one number the height stays as it was.
        if (n.size() >= 2) state_.pageHeight = std::clamp(n[1], 1.0, 4e6);
      }
      // The rotation does not change; the call is made to rebuild hard-clip area, window, P1 and
      // P2 for the new size.
      SetRotation(state_.rotation);
      break;
    case Key("PG"):
    case Key("AF"):
    case Key("AH"):
    case Key("NR"): EndPageIfDrawn(); break;

    // Moves.
    case Key("PU"): Move(n, false, std::nullopt); break;
    case Key("PD"): Move(n, true, std::nullopt); break;
    case Key("PA"): Move(n, std::nullopt, false); break;
    case Key("PR"): Move(n, std::nullopt, true); break;
    case Key("PE"): ExecutePolyline(c); break;

    // Arcs and shapes.
    case Key("CI"): Circle(n); break;
    case Key("AA"): Arc(n, false); break;
    case Key("AR"): Arc(n, true); break;
    case Key("AT"): ThreePointArc(n, false); break;
    case Key("RT"): ThreePointArc(n, true); break;
    case Key("BZ"): Bezier(n, false); break;
    case Key("BR"): Bezier(n, true); break;
    case Key("CT"): {
      const int mode = n.empty() ? 0 : Whole(n[0], -1, 2);
      if (mode == 0 || mode == 1) {
        state_.chordDeviation = mode == 1;
      } else {
        state_.error = 3;
      }
      break;
    }
    case Key("WG"): Wedge(n, true); break;
    case Key("EW"): Wedge(n, false); break;
    case Key("RA"): Rectangle(n, false, true); break;
    case Key("RR"): Rectangle(n, true, true); break;
    case Key("EA"): Rectangle(n, false, false); break;
    case Key("ER"): Rectangle(n, true, false); break;

    // Polygons and fills.
    case Key("PM"): PolygonMode(n); break;
    case Key("FP"): FillPolygon(n); break;
    case Key("EP"): EdgePolygon(); break;
    case Key("FT"): SetFillType(n); break;
    case Key("PT"): state_.fillPenThickness = n.empty() ? 0.3 : std::clamp(n[0], 0.1, 5.0); break;
    case Key("LT"): SetLineType(n); break;
    case Key("UL"): SetUserLineType(n); break;
    case Key("XT"): Tick(true); break;
    case Key("YT"): Tick(false); break;
    case Key("TL"):
      state_.tickPositive = n.empty() ? 0.5 : std::clamp(n[0], -128.0, 128.0);
      // TL with one number turns the negative tick off, while TL with none restores both halves to
      // 0.5, hence the extra line below.
      state_.tickNegative = n.size() >= 2 ? std::clamp(n[1], -128.0, 128.0) : 0;
      if (n.empty()) state_.tickNegative = 0.5;
      break;

    // Pens.
    case Key("SP"): SelectPen(n.empty() ? 0 : Whole(n[0], -1, 1 << 30)); break;
    case Key("NP"): SetPalette(n.empty() ? 8 : Whole(n[0], 2, kMaxPens)); break;
    case Key("PC"): SetPenColor(n); break;
    case Key("PW"): SetPenWidth(n); break;
    case Key("WU"):
      state_.relativeWidths = !n.empty() && n[0] == 1;
      // The old numbers were in the other unit, so each pen gets the new unit's default width.
      // This happens even when WU repeats the unit in force.
      for (PenSlot& slot : state_.pens) slot.width = state_.relativeWidths ? 0.1 : 0.35;
      break;

    // Labels.
    case Key("LB"): Label(c.text); break;
    // Nothing is drawn yet. The text is kept until the next BL, IN or DF, so PB can print it more
    // than once.
    case Key("BL"): bufferedLabel_ = c.text; break;
    case Key("PB"): Label(bufferedLabel_); break;
    case Key("DT"):
      state_.label.terminator = c.text.empty() ? '\x03' : c.text[0];
      // The terminator counts as printed only when a mode of 0 is given; DT with a byte and no
      // mode leaves it unprinted.
      state_.label.terminatorPrinted = c.text.empty() ? false : (!n.empty() && n[0] == 0);
      break;
    case Key("SI"): SetCharacterSize(n, false); break;
    case Key("SR"): SetCharacterSize(n, true); break;
    case Key("DI"): SetDirection(n, false); break;
    case Key("DR"): SetDirection(n, true); break;
    case Key("SL"): state_.label.slant = n.empty() ? 0 : std::clamp(n[0], -100.0, 100.0); break;
    case Key("ES"):
      state_.label.extraSpaces = n.empty() ? 0 : std::clamp(n[0], -10.0, 100.0);
      state_.label.extraLines = n.size() >= 2 ? std::clamp(n[1], -10.0, 100.0) : 0;
      break;
    case Key("CP"): CharacterPlot(n); break;
    case Key("LO"): {
      const int origin = n.empty() ? 1 : Whole(n[0], 0, 100);
      // Origins 0, 10 and anything above 19 are refused and the previous one stays.
      if ((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19)) {
        state_.label.origin = origin;
      } else {
        state_.error = 3;
      }
      break;
    }
    // Index 0 is the standard font and 1 the alternate. SS and SA only switch between them, so
    // defining a font does not select it.
    case Key("CS"): SetSymbolSet(n, 0); break;
    case Key("CA"): SetSymbolSet(n, 1); break;
    case Key("SD"): DefineFont(n, 0); break;
    case Key("AD"): DefineFont(n, 1); break;
    case Key("SS"): state_.label.alternateSelected = false; break;
    case Key("SA"): state_.label.alternateSelected = true; break;
    case Key("UC"): UserCharacter(n); break;
    case Key("SM"):
      if (c.text.empty() || c.text[0] == ';') {
        state_.label.symbol.reset();
      } else {
        // The symbol stays set, and MoveBy draws it at each later point outside polygon mode until
        // SM comes without one.
        state_.label.symbol = c.text[0];
      }
      break;

    // Output instructions ask for an answer; a file has no one to give it to.
    case Key("OA"):
    case Key("OC"):
    case Key("OD"):
    case Key("OE"):
    case Key("OF"):
    case Key("OG"):
    case Key("OH"):
    case Key("OI"):
    case Key("OK"):
    case Key("OL"):
    case Key("OO"):
    case Key("OP"):
    case Key("OS"):
    case Key("OT"):
    case Key("OW"):
    // Instructions that change nothing we draw: anchor corner, line
    // attributes, colour range, transparency, merge, plotter speed and force,
    // paper and media handling, the HP-GL/2 comment.
    case Key("AC"):
    case Key("LA"):
    case Key("CR"):
    case Key("TR"):
    case Key("MC"):
    case Key("PP"):
    case Key("VS"):
    case Key("FS"):
    case Key("AS"):
    case Key("BP"):
    case Key("CO"):
    case Key("EC"):
    case Key("TD"):
    case Key("QL"):
    case Key("MG"):
    case Key("ST"): break;
    // The instructions above that do nothing are listed so that they do not end up here: only an
    // unknown name sets error 1.
    default: state_.error = 1;
  }
}

}  // namespace hpgl::standard
