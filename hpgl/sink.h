// The drawing operations that an HP-GL interpreter sends, and the interface
// that receives them.
//
// An interpreter turns commands into these operations and knows nothing of
// what draws them: a canvas (the window's bitmap, the printer page), a vector
// writer (SVG, PDF), or a recording sink in a test. Coordinates are in the
// sink's units, as the interpreter's caller agreed with the sink:
// - the instrument's seven-command dialect maps onto the canvas itself
//   (its mapping is fixed, y grows downward), so its sink gets canvas units;
// - the standard dialect sends plotter units (0.025 mm, y grows upward), and
//   the caller maps them onto its output (fitted bitmap, millimetres).
//
// Operations arrive in drawing order. The pen's colour, width and dash hold
// until they are set again; nothing is assumed about them before the first
// call. A sink never raises for what it is sent.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hpgl {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Color&) const = default;
};

// How lines are stroked. kDotted is the platform's dotted style for thin pens
// (what the seven-command dialect's LT asks for); kPattern repeats `lengths`
// (in the sink's units: on, off, on, off, ...; an on-length of 0 is a dot).
struct Dash {
  enum Kind { kSolid, kDotted, kPattern };
  Kind kind = kSolid;
  std::vector<double> lengths;
  bool operator==(const Dash&) const = default;
};

enum class FillRule { kEvenOdd, kNonZero };

// Parallel lines that fill an area (hatching): `spacing` apart in the sink's
// units, at `angleDegrees` to the x axis (counter-clockwise as x turns to
// y), one of them through `anchor`.
struct Hatch {
  double spacing = 0;
  double angleDegrees = 0;
  Point anchor;
  bool operator==(const Hatch&) const = default;
};

// Where the anchor point of a text lies on the box of its first line.
enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kBottom, kMiddle, kTop };

// The face a label is set in. kPlotter is the plotter's own fixed-pitch face,
// which instruments' columns of figures rely on. kSans and kSerif are the
// typefaces a file chose by number (HP-GL/2's SD and AD).
// - Not proportional: every character fills one cell (`cellWidth`), its
//   capitals `height` high, as in the plotter's face.
// - Proportional: each character advances by its own width. The characters
//   are drawn at an em of height / kCapitalOfEm (a font's capitals are taken
//   as 0.7 of its em, as HP-GL/2 sizes them) and widened by
//   cellWidth / (kCellOfEm x em): a cell of 0.75 em is the face's natural width.
struct TextFace {
  enum Family : std::uint8_t { kPlotter, kSans, kSerif };
  Family family = kPlotter;
  bool proportional = false;
  bool italic = false;
  bool bold = false;
  bool operator==(const TextFace&) const = default;
};
inline constexpr double kCapitalOfEm = 0.7;
inline constexpr double kCellOfEm = 0.75;

struct TextStyle {
  // Character height in the sink's units. A canvas sink of the seven-command
  // dialect takes it as the font size in points at the canvas's resolution.
  double height = 0;
  // Advance of one character cell in the sink's units; 0: the font's own.
  // A proportional face takes it as the width of its nominal cell (TextFace).
  double cellWidth = 0;
  // Direction of the baseline as a vector in the sink's coordinates
  // (need not be of unit length); (1, 0) runs along x.
  double runX = 1;
  double runY = 0;
  // Slant of the characters: the tangent of the angle from upright.
  double slant = 0;
  HAlign hAlign = HAlign::kLeft;
  VAlign vAlign = VAlign::kBottom;
  TextFace face;
  bool operator==(const TextStyle&) const = default;
};

class Sink {
 public:
  virtual ~Sink() = default;

  virtual void SetPenColor(Color color) = 0;
  // Width in the sink's units; 0 or less: the thinnest line the output has.
  virtual void SetPenWidth(double width) = 0;
  virtual void SetDash(const Dash& dash) = 0;

  // The pen goes to `to` without drawing.
  virtual void MoveTo(Point to) = 0;
  // A line from the pen's place to `to`; the pen then stands at `to`.
  virtual void LineTo(Point to) = 0;
  // Lines through every point from the pen's place; the pen ends at the last.
  virtual void Polyline(std::span<const Point> points) {
    for (const Point& p : points) LineTo(p);
  }
  // A dot at `at` in the pen's colour and width; the pen then stands there.
  virtual void Dot(Point at) {
    MoveTo(at);
    LineTo(at);
  }
  // A filled area in the pen's colour: each ring is closed, the rule decides
  // which parts are inside.
  virtual void FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) = 0;
  // An area hatched with lines of the pen's colour, width and dash, inside
  // `rings` by `rule`. Lines no further apart than Resolution() cannot be
  // told apart on the output, so the area is filled (FillPolygon) instead;
  // otherwise each line is a MoveTo and a Polyline of its end, computed by
  // HatchLines (hpgl/standard_geometry.h) with its bounded work. A sink that
  // hands operations on to another passes this call on whole, so that the
  // output that draws decides by its own resolution.
  virtual void HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                            const Hatch& hatch);
  // Whether this sink draws HatchPolygon's lines in a form of its own (a
  // vector picture's pattern) rather than as the lines above: a sink that
  // maps operations onto another hands a hatch on whole, mapped, when that
  // other one does, and computes the lines itself otherwise.
  virtual bool DrawsHatchesWhole() const { return false; }
  // The largest distance, in the sink's units, at which the output cannot
  // tell two lines apart (a pixel of a bitmap); 0: every distance shows.
  virtual double Resolution() const { return 0; }
  // A label, UTF-8, anchored at `at`. Text stays text: a vector sink keeps it
  // searchable.
  virtual void Text(Point at, const std::string& utf8, const TextStyle& style) = 0;
  // The current page is complete; later operations belong to the next one.
  virtual void EndPage() {}
};

}  // namespace hpgl
