// The standard dialect's interpreter: labels, symbols, user-defined
// characters and the character size, direction and placement.
#include <algorithm>
#include <cmath>

#include "hpgl/standard_interpreter.h"
#include "hpgl/symbol_sets.h"

namespace hpgl::standard {

namespace {

Point Add(Point a, Point d, double k) { return {a.x + d.x * k, a.y + d.y * k}; }
double Along(Point from, Point to, Point dir) {
  return (to.x - from.x) * dir.x + (to.y - from.y) * dir.y;
}

}  // namespace

Point Interpreter::CharacterSize(int font) const {
  if (const std::optional<Point> size = FontSize(font)) return *size;
  const LabelState& l = state_.label;
  if (l.relativeSize) {
    return {std::fabs(l.width / 100 * (state_.p2.x - state_.p1.x)),
            std::fabs(l.height / 100 * (state_.p2.y - state_.p1.y))};
  }
  return {std::fabs(l.width * 10 * kUnitsPerMm), std::fabs(l.height * 10 * kUnitsPerMm)};
}

Point Interpreter::RunDirection() const {
  const LabelState& l = state_.label;
  Point d{l.run, l.rise};
  if (l.relativeDirection)
    d = {l.run / 100 * (state_.p2.x - state_.p1.x), l.rise / 100 * (state_.p2.y - state_.p1.y)};
  const double length = std::hypot(d.x, d.y);
  if (!(length > 0) || !std::isfinite(length)) return {1, 0};
  return {d.x / length, d.y / length};
}

double Interpreter::CellAdvance(int font) const {
  return 1.5 * CharacterSize(font).x * (1 + state_.label.extraSpaces);
}

double Interpreter::LineAdvance(int font) const {
  return 2 * CharacterSize(font).y * (1 + state_.label.extraLines);
}

TextStyle Interpreter::Style(HAlign h, VAlign v, int font) const {
  const Point run = PhysicalDirection(RunDirection());
  TextStyle style;
  style.height = CharacterSize(font).y;
  style.cellWidth = CellAdvance(font);
  style.runX = run.x;
  style.runY = run.y;
  style.slant = state_.label.slant;
  style.hAlign = h;
  style.vAlign = v;
  style.face = Face(font);
  return style;
}

void Interpreter::SetCharacterSize(const std::vector<double>& n, bool relative) {
  LabelState& l = state_.label;
  if (n.empty()) {
    // SI; and SR; both return to the default size.
    l.relativeSize = true;
    l.sizeFromFont = false;
    l.width = 0.75;
    l.height = 1.5;
    return;
  }
  if (n.size() < 2) {
    state_.error = 2;
    return;
  }
  if (std::fabs(n[0]) > 1e6 || std::fabs(n[1]) > 1e6) {
    state_.error = 3;
    return;
  }
  l.relativeSize = relative;
  l.sizeFromFont = false;
  l.width = n[0];
  l.height = n[1];
}

void Interpreter::SetDirection(const std::vector<double>& n, bool relative) {
  LabelState& l = state_.label;
  if (n.empty()) {
    l.relativeDirection = false;
    l.run = 1;
    l.rise = 0;
    return;
  }
  if (n.size() < 2) {
    state_.error = 2;
    return;
  }
  if (n[0] == 0 && n[1] == 0) {
    state_.error = 3;
    return;
  }
  l.relativeDirection = relative;
  l.run = n[0];
  l.rise = n[1];
}

bool Interpreter::LooksAlike(int a, int b) const {
  return Face(a) == Face(b) && CharacterSize(a) == CharacterSize(b);
}

// LB: the label is laid out in runs of characters, each on one line and in
// one font, from the pen's place: BS steps back a cell, CR returns to the
// carriage-return point, LF steps that point and the pen down a line, SO and
// SI switch fonts. Then each line is placed by LO.
void Interpreter::Label(const std::string& bytes) {
  const Point dir = RunDirection();
  const Point up{-dir.y, dir.x};

  struct Run {
    Point start;
    std::string text;
    int font = 0;
    double width = 0;  // the font's cells
    int group = 0;     // runs of one line share a group
  };
  std::vector<Run> runs;
  Point cursor = state_.pen, cr = state_.carriageReturn;
  int group = 0;
  bool inRun = false;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\b') {
      cursor = Add(cursor, dir, -CellAdvance());
      inRun = false;
    } else if (b == '\r') {
      cursor = cr;
      inRun = false;
      ++group;
    } else if (b == '\n') {
      const double line = LineAdvance();
      cursor = Add(cursor, up, -line);
      cr = Add(cr, up, -line);
      inRun = false;
      ++group;
    } else if (b == 0x0E || b == 0x0F) {
      state_.label.alternateSelected = b == 0x0E;  // SO, SI
    } else if (b < 0x20) {
      // Other control bytes draw nothing.
    } else {
      const int font = FontInUse(-1);
      // A font that draws as the other does not end the run.
      if (!inRun || (font != runs.back().font && !LooksAlike(font, runs.back().font)))
        runs.push_back({cursor, "", font, 0, group});
      inRun = true;
      AppendCharacter(state_.label.fonts[font].symbolSet, b, runs.back().text);
      const double cell = CellAdvance(font);
      runs.back().width += cell;
      cursor = Add(cursor, dir, cell);
    }
  }

  const int origin = state_.label.origin;
  const int base = origin > 10 ? origin - 10 : origin;
  const int column = (base - 1) / 3, row = (base - 1) % 3;  // left/centre/right, bottom/middle/top
  const double hFraction = column * 0.5, vFraction = row * 0.5;
  static constexpr HAlign kH[] = {HAlign::kLeft, HAlign::kCenter, HAlign::kRight};
  static constexpr VAlign kV[] = {VAlign::kBottom, VAlign::kMiddle, VAlign::kTop};
  for (std::size_t first = 0; first < runs.size();) {
    std::size_t last = first;
    while (last + 1 < runs.size() && runs[last + 1].group == runs[first].group) ++last;
    // LO 11-19: half a character of the line's first font away from the
    // reference point.
    const Point size = CharacterSize(runs[first].font);
    Point offset{0, 0};
    if (origin > 10) {
      offset = Add(offset, dir, (1 - column) * 0.5 * size.x);
      offset = Add(offset, up, (1 - row) * 0.5 * size.y);
    }
    if (first == last) {
      // One run: its reference point and LO's placement go to the sink.
      SendText(Add(runs[first].start, offset, 1), runs[first].text,
               Style(kH[column], kV[row], runs[first].font));
    } else {
      // Overstrikes: the line's box is placed here, each run at its bottom left.
      double lo = 0, hi = 0;
      for (std::size_t i = first; i <= last; ++i) {
        const double u = Along(runs[first].start, runs[i].start, dir);
        lo = std::min(lo, u);
        hi = std::max(hi, u + runs[i].width);
      }
      const Point lineOffset =
          Add(Add(offset, dir, -hFraction * (hi - lo)), up, -vFraction * size.y);
      for (std::size_t i = first; i <= last; ++i) {
        const Point start =
            Add(runs[first].start, dir, Along(runs[first].start, runs[i].start, dir));
        SendText(Add(start, lineOffset, 1), runs[i].text,
                 Style(HAlign::kLeft, VAlign::kBottom, runs[i].font));
      }
    }
    first = last + 1;
  }
  if (origin == 1) {
    state_.pen = cursor;
    state_.carriageReturn = cr;
  }
}

// SM: the symbol centred on a point the pen moved to.
void Interpreter::Symbol(Point at) {
  const auto b = static_cast<unsigned char>(*state_.label.symbol);
  std::string glyph;
  if (b < 0x20) {
    glyph = kMissingCharacter;
  } else {
    AppendCharacter(state_.label.fonts[FontInUse(-1)].symbolSet, b, glyph);
  }
  SendText(at, glyph, Style(HAlign::kCenter, VAlign::kMiddle));
}

// CP spaces,lines: moves by character cells and lines; CP; starts a new
// line at the carriage-return point. Either way the carriage-return point
// follows the pen.
void Interpreter::CharacterPlot(const std::vector<double>& n) {
  const Point dir = RunDirection();
  const Point up{-dir.y, dir.x};
  Point to;
  if (n.empty()) {
    to = Add(state_.carriageReturn, up, -LineAdvance());
  } else {
    to = Add(state_.pen, dir, std::clamp(n[0], -1e6, 1e6) * CellAdvance());
    if (n.size() >= 2) to = Add(to, up, std::clamp(n[1], -1e6, 1e6) * LineAdvance());
  }
  to = {std::clamp(to.x, -kCoordinateLimit, kCoordinateLimit),
        std::clamp(to.y, -kCoordinateLimit, kCoordinateLimit)};
  state_.pen = to;
  state_.carriageReturn = to;
}

// UC: a character drawn from pen moves in grid units (4 to the character
// width, 8 to its height, slanted by SL), 99 lowering the pen and -99
// lifting it; then the pen moves on by one cell.
void Interpreter::UserCharacter(const std::vector<double>& n) {
  if (state_.polygonMode) {
    state_.error = 3;
    return;
  }
  const Point dir = RunDirection();
  const Point up{-dir.y, dir.x};
  const Point size = CharacterSize();
  const double gx = size.x / 4, gy = size.y / 8, slant = state_.label.slant;
  const Point origin = state_.pen;
  const LineType lineType = state_.lineType;
  state_.lineType = LineType{};  // characters are drawn solid
  Point p = origin;
  bool down = false;
  for (std::size_t i = 0; i < n.size();) {
    if (n[i] >= 99 || n[i] <= -99) {
      down = n[i] >= 99;
      ++i;
      continue;
    }
    if (i + 1 >= n.size()) break;
    const double dx = n[i], dy = n[i + 1];
    i += 2;
    const Point next = Add(Add(p, dir, dx * gx + dy * gy * slant), up, dy * gy);
    if (down) DrawLine(p, next);
    p = next;
  }
  state_.lineType = lineType;
  state_.pen = Add(origin, dir, CellAdvance());
}

}  // namespace hpgl::standard
