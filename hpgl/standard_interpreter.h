// The interpreter of the standard HP-GL dialect: HP-GL/1 as the desktop pen
// plotters spoke it, and the HP-GL/2 instructions that instruments and CAD
// drivers send. It takes the records of the standard reader
// (hpgl/standard_command.h) one at a time and sends drawing operations to a
// Sink, in plotter units: 0.025 mm, y growing upward, (0, 0) at the lower
// left corner of the page's hard-clip area. Everything it sends is already
// clipped to the window (IW) and the hard-clip area, so any sink receives
// the geometry a plotter would have drawn.
//
// The page model:
// - A file starts as after IN: an A4 page in landscape, hard-clip (0, 0) to
//   (11040, 7721), P1 (603, 521), P2 (10603, 7721), no scaling, pen 1 (a
//   plotter without a pen would draw nothing; we draw with pen 1 anyway).
// - Pen positions are kept in plotter units as exact doubles (no rounding to
//   whole units), in the coordinate system that RO turned; RO 90/180/270 turns
//   the system on the page, sets P1/P2 to the corners of the default plotting
//   area seen in the turned system, and returns the window to the hard-clip
//   area. An RO that leaves the rotation as it was changes nothing (P1/P2
//   and the window stay). PS length[,width] sets the page size; P1/P2 then
//   lie on its corners.
//   IN keeps the page size that PS set.
// - In polygon mode a pen-up move begins a new sub-polygon (as PM1 would),
//   except the first move after PM0/PM1, which sets where it begins. FP
//   fills every sub-polygon closed; EP strokes only the edges defined with
//   the pen down, a sub-polygon's closing edge when the pen was down at the
//   PM1 or PM2 that closed it (a circle's edges always).
// - Arcs and circles are computed in user units and then scaled, so an
//   anisotropic SC draws them as ellipses, as the plotters did. They are sent
//   as chords (equal chords no wider than the chord angle, default 5 degrees,
//   taken as 0.5 to 180). With CT 1 an arc's chord parameter is the
//   greatest distance between the arc and its chords, in current units; an
//   arc without one keeps 5 degrees. AT/RT draw the arc from the pen through
//   an intermediate point to an end point: when the two points coincide with
//   each other or the pen, or all three lie on a line, it is the line to the
//   end point; when the end is the pen, the circle whose diameter runs to the
//   intermediate point. BZ/BR draw cubic Bezier curves (BR's points relative
//   to each curve's start), split until each piece's control polygon turns
//   by no more than the chord angle (at most kMaxBezierDepth halvings).
//   All of them are drawn as AA is: when the pen is down, into the polygon
//   buffer in polygon mode, the pen ending at the end point.
//
// What it sends:
// - Pen colour, width and dash before the first drawing and whenever they
//   change. Widths in plotter units (PW in mm, or with WU 1 in percent of the
//   P1-P2 diagonal; default 0.35 mm = 14 units).
// - Lines as MoveTo followed by a Polyline of the pen-down moves that join;
//   a pen-down move that goes nowhere is a Dot.
// - Line types: a fixed pattern (LT 1..8) as a Dash in plotter units, its
//   period in percent of the P1-P2 diagonal (default 4; with LT n,length,1
//   in millimetres), continued by the sink along each polyline. LT 0 (dots
//   at the points) and adaptive patterns (LT -1..-8: each line holds a whole
//   number of periods plus the first dash, so it starts and ends on a dash)
//   are broken up here and sent solid, as short lines and Dots; at most
//   kMaxAdaptivePeriods periods per line. UL n,dash,gap,... (up to 20
//   lengths, in proportion to the period) defines the pattern of LT n and
//   LT -n (UL -n alike); UL n; and UL; restore HP-GL/2's defaults, as IN and
//   DF do. An odd count of lengths ends on a dash, which runs on into the
//   next period's first.
// - Fills (FP, RA/RR, WG) as FillPolygon for FT 1, 2, 10 (shading as the pen
//   colour mixed with white) and 11. FT 3 and FT 4 with a solid line as
//   HatchPolygon (one per direction), so that the output that draws decides
//   by its resolution whether the lines show apart. With a patterned
//   line type the hatch lines are computed here, cut to the polygon and
//   drawn with the pen and pattern. PT (the fill pen's thickness) is kept
//   but changes nothing: solid fills are areas.
// - FP keeps the buffer clipped to the page until the buffer changes; an FP
//   that repeats the last fill (same buffer, rule, fill, pen) with nothing
//   drawn since sends nothing, as it would add nothing to the page.
// - Labels as Text, one call per run of characters on one line, in plotter
//   units: height is the character height, cellWidth the advance of one cell
//   (1.5 x the character width, with ES's extra space), run the direction of
//   the baseline on the page, slant the tangent of SL. A line that is one
//   run carries LO's placement in hAlign/vAlign: its anchor is the label's
//   reference point, and the box it refers to is n cells wide and `height`
//   high above the baseline. A line with overstrikes (BS) is sent as several
//   runs placed here, each anchored at its bottom left. LO 11-19 move the
//   reference point half a character width and half a character height away
//   from the label. A run whose anchor lies outside the window is not sent.
//   Bytes 0x20-0x7E are ASCII; the upper half is decoded by the symbol set
//   of the font in use (hpgl/symbol_sets.h): a file that chose no set has
//   ASCII, where DEL and bytes of 0x80 and above show as a small box
//   (U+25A1). Control bytes other than BS, CR, LF draw nothing; SO and SI
//   switch to the alternate and the standard font.
// - Fonts (SD, AD): the typeface number chooses the face a label is sent in
//   (TextFace): none, or Stick (48), keeps the plotter's fixed-pitch face;
//   serif typefaces (Courier, CG Times, Times New Roman, Garamond,
//   Clarendon, Prestige) are kSerif, every other kSans. Spacing 1 makes the
//   face proportional, posture 1 or 2 italic, a weight above 0 bold. A font
//   that gives its height (points) or, when fixed, its pitch sizes the
//   labels until SI or SR gives a size: capitals 0.7 em high and cells
//   0.75 em wide, or 1 / pitch inch for a fixed font. SD and AD reset what
//   they do not give; their symbol set is then Roman-8, HP-GL/2's default.
//   A line with overstrikes, the pen after a label and CP step by the
//   font's nominal cell, also in a proportional face.
// - After a label with LO 1 (the default origin) the pen stands where the
//   next character would start; with any other origin it stays where it was.
// - BL buffers a label and PB draws it as LB would.
// - Symbols (SM) as centred Text at each point of PA/PR/PU/PD/PE moves.
// - UC characters as lines: the grid has 4 units to the character width and
//   8 to its height (a cell is 6 x 16), pen control 99 (down) and -99 (up).
// - EndPage at PG, AF, AH, NR and at a new PCL plot, when something was drawn
//   on the page; Finish() ends the last page the same way.
//
// Smaller choices:
// - PE: the first pair of a run moves with the pen as it is (up after '<');
//   every later pair draws unless '<' lifts the pen for it.
// - LT n without a period keeps the last one given (4 % at first).
// - SI; and SR; both return to the default SR 0.75,1.5.
// - The carriage-return point (where CR in a label returns) follows every
//   move and CP; within a label LF moves it down a line with the pen.
// - A pen-down move that goes nowhere is a Dot; PD; alone draws nothing.
//
// Bounds:
// - A polygon (PM0 ... PM2) holds at most kMaxPolygonPoints points; beyond
//   that, further points are ignored until the polygon ends (the pen still
//   moves) and State().error is set to 3.
// - NP is taken as 2 to kMaxPens; pen numbers at or above the palette size
//   repeat pens 1 .. size-1.
// - Hatch work is capped (see HatchLines), so is LT's period (at least one
//   plotter unit) and the number of chords of an arc.
// - Instructions with a number that is not finite are ignored; coordinates
//   are held within +-kCoordinateLimit plotter units.
//
// Output instructions (OA, OC, OE, OH, OI, OP, OS, OW, ...) draw nothing: a
// listening window answers them from State().
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hpgl/sink.h"
#include "hpgl/standard_command.h"
#include "hpgl/standard_geometry.h"

namespace hpgl::standard {

inline constexpr double kUnitsPerMm = 40;
inline constexpr std::size_t kMaxPolygonPoints = 65536;
inline constexpr int kMaxPens = 256;
inline constexpr double kMaxAdaptivePeriods = 1000;
inline constexpr int kMaxBezierDepth = 10;
inline constexpr double kCoordinateLimit = 1e9;
inline constexpr double kA4Width = 11040, kA4Height = 7721;

// How user units map onto plotter units (SC).
struct Scaling {
  enum Kind { kOff, kAnisotropic, kIsotropic, kFactor };
  Kind kind = kOff;
  // kAnisotropic, kIsotropic: the user corners. kFactor: xmax and ymax hold
  // the plotter units per user unit.
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double left = 50, bottom = 50;  // kIsotropic: where the spare room goes
};

// plotter = offset + scale * user, per axis.
struct UnitMap {
  double sx = 1, sy = 1, ox = 0, oy = 0;
  Point ToPlotter(Point u) const { return {ox + sx * u.x, oy + sy * u.y}; }
  Point ToUser(Point p) const { return {(p.x - ox) / sx, (p.y - oy) / sy}; }
};

// A font as SD (the standard font) or AD (the alternate font) defines it; CS
// and CA set its symbol set alone.
struct FontDefinition {
  int symbolSet = 0;            // hpgl/symbol_sets.h; 0: none chosen, ASCII
  bool proportional = false;    // kind 2: spacing
  double pitch = 0;             // kind 3: characters per inch; 0: not given
  double points = 0;            // kind 4: height in points; 0: not given
  int posture = 0;              // kind 5: 0 upright, 1 italic, 2 alternate italic
  int weight = 0;               // kind 6: stroke weight, -7..7, 0 medium
  std::optional<int> typeface;  // kind 7: HP's typeface number
};

struct LabelState {
  bool relativeSize = true;  // SR (percent of P2-P1) or SI (cm)
  double width = 0.75, height = 1.5;
  bool relativeDirection = false;  // DR (percent of P2-P1) or DI
  double run = 1, rise = 0;
  double slant = 0;                        // SL, tangent
  double extraSpaces = 0, extraLines = 0;  // ES
  int origin = 1;                          // LO
  char terminator = 3;                     // DT
  bool terminatorPrinted = false;          // DT t,0
  std::array<FontDefinition, 2> fonts;     // standard, alternate
  bool alternateSelected = false;          // SA / SS, SO / SI in a label
  // The size comes from the font: an SD or AD gave one and no SI or SR with
  // a size came after it.
  bool sizeFromFont = false;
  std::optional<char> symbol;              // SM
};

// The line types LT 1..kLineTypes (and their adaptive forms, LT -1..-8).
inline constexpr int kLineTypes = 8;
inline constexpr std::size_t kMaxPatternParts = 20;

// A line type's pattern: its dashes and gaps in percent of the period, in
// turn, dash first (a dash of 0 is a dot); an even count.
struct LinePattern {
  int count = 0;
  std::array<double, kMaxPatternParts> parts{};
  bool operator==(const LinePattern&) const = default;
};

// HP-GL/2's pattern of line type 1..kLineTypes before UL changes it (1-6 as
// HP-GL/1 had them).
LinePattern DefaultLinePattern(int type);

struct LineType {
  bool solid = true;
  int pattern = 0;        // -kLineTypes..kLineTypes; negative: adaptive
  double percent = 4;     // the period: percent of the P1-P2 diagonal, or
  bool absolute = false;  // (LT n,length,1) millimetres
};

struct FillType {
  int type = 1;        // 1, 2 solid; 3 hatching; 4 cross-hatching; 10 shading; 11 solid
  double spacing = 0;  // 3, 4: plotter units; 0: 1% of the P1-P2 diagonal
  double angle = 0;    // 3, 4: degrees
  double level = 100;  // 10: percent
};

struct PenSlot {
  Color color;
  double width = 0.35;  // mm (WU 0) or percent of the P1-P2 diagonal (WU 1)
};

// The plotter's state, as a listening window needs it to answer output
// instructions. Points are in plotter units of the turned system.
struct PageState {
  double pageWidth = kA4Width, pageHeight = kA4Height;  // the sheet, unturned
  int rotation = 0;                                     // RO: 0, 90, 180, 270
  Rect hardClip{0, 0, kA4Width, kA4Height};             // OH, in the turned system
  Point p1{603, 521}, p2{10603, 7721};                  // OP
  Rect window{0, 0, kA4Width, kA4Height};               // OW
  Scaling scaling;
  Point pen;  // OA
  bool penDown = false;
  bool relative = false;  // PR
  int selectedPen = 1;    // SP; 0: none
  int paletteSize = 8;    // NP
  std::array<PenSlot, kMaxPens> pens{};
  bool relativeWidths = false;  // WU 1
  LineType lineType;
  // The patterns of line types 1..kLineTypes (index 0 unused), as UL set them.
  std::array<LinePattern, kLineTypes + 1> linePatterns{};
  FillType fill;
  double fillPenThickness = 0.3;  // PT, mm
  double chordAngle = 5;
  bool chordDeviation = false;                    // CT 1: an arc's chord parameter is a deviation
  double tickPositive = 0.5, tickNegative = 0.5;  // TL, percent of P2-P1
  LabelState label;
  Point carriageReturn;  // where CR in a label returns to
  bool polygonMode = false;
  // Status (OS): P1/P2 changed, initialized; OE: the last error (0 none,
  // 1 unknown instruction, 2 wrong number of parameters, 3 out of range).
  bool p1p2Changed = false;
  bool initialized = true;
  int error = 0;
};

class Interpreter {
 public:
  struct Options {
    // Clip to the hard-clip area, as a plotter clips at the paper's edge.
    // Off: only IW clips, so that a drawing made for a larger plotter (CAD
    // drivers for drafting plotters put (0, 0) in the middle of the sheet
    // and send negative coordinates) arrives whole, for an output that fits
    // the drawing's extents.
    bool clipToPage = true;
  };

  explicit Interpreter(Sink& sink) : Interpreter(sink, Options{}) {}
  Interpreter(Sink& sink, Options options);

  void Execute(const Command& command);
  // The end of the input: draws what is pending and ends the last page if
  // anything was drawn on it.
  void Finish();

  const PageState& State() const { return state_; }
  // The current user-unit mapping (identity when scaling is off); OC answers
  // with ToUser(State().pen).
  UnitMap Units() const;
  // OS clears the P1/P2-changed and initialized bits once read; OE clears
  // the error.
  void AcknowledgeStatus() { state_.p1p2Changed = state_.initialized = false; }
  void AcknowledgeError() { state_.error = 0; }

 private:
  // Page and units (standard_interpreter.cpp).
  void Initialize(bool keepPlacement);
  void SetRotation(int degrees);
  void DefaultP1P2();
  void SetP1P2(Point p1, Point p2);
  void SetScale(const std::vector<double>& n);
  void SetWindow(const std::vector<double>& n);
  void EndPageIfDrawn();
  Point Physical(Point logical) const;
  Point PhysicalDirection(Point logical) const;
  Point Logical(Point physical) const;
  Rect ClipRect() const;
  double Diagonal() const;

  // Moves and pens.
  void Move(const std::vector<double>& n, std::optional<bool> down, std::optional<bool> relative);
  void MoveBy(Point target, bool down);
  void ExecutePolyline(const Command& command);
  void SelectPen(int pen);
  void SetPalette(int size);
  void SetPenColor(const std::vector<double>& n);
  void SetPenWidth(const std::vector<double>& n);
  int PaletteIndex(int pen) const;
  void SetLineType(const std::vector<double>& n);
  void SetUserLineType(const std::vector<double>& n);
  double PatternPeriod() const;
  void SetFillType(const std::vector<double>& n);

  // Drawing out (standard_output.cpp): logical points in, clipped physical
  // operations out.
  void DrawLine(Point from, Point to);
  void StrokePhysical(Point a, Point b);
  void DotPhysical(Point at);
  void FlushPath();
  bool PreparePen(const Dash* dash, std::optional<Color> color = std::nullopt);
  const Dash& PatternDash();
  void DrawAdaptive(Point a, Point b);
  void FillArea(const std::vector<std::vector<Point>>& logicalRings, FillRule rule);
  std::vector<std::vector<Point>> ClippedPhysical(
      const std::vector<std::vector<Point>>& logicalRings) const;
  void FillClipped(const std::vector<std::vector<Point>>& rings, FillRule rule);
  double PenWidth() const;  // the selected pen's, in plotter units
  void SendText(Point logicalAt, const std::string& text, const TextStyle& style);

  // Arcs, shapes and polygons (standard_shapes.cpp).
  void Circle(const std::vector<double>& n);
  void Arc(const std::vector<double>& n, bool relative);
  void Wedge(const std::vector<double>& n, bool fill);
  void Rectangle(const std::vector<double>& n, bool relative, bool fill);
  void PolygonMode(const std::vector<double>& n);
  void PolygonAdd(Point from, Point to, bool down);
  void PolygonRing(const std::vector<Point>& ring);
  void FillPolygon(const std::vector<double>& n);
  void EdgePolygon();
  void Outline(const std::vector<Point>& closedRing);
  void ThreePointArc(const std::vector<double>& n, bool relative);
  void Bezier(const std::vector<double>& n, bool relative);
  void FollowPath(const std::vector<Point>& points);
  void Tick(bool alongY);
  double ChordDegrees(std::optional<double> tolerance, double radius) const;
  std::vector<Point> ArcInPlotter(Point centreUser, Point startPlotter, double sweep,
                                  double chord) const;

  // Labels (standard_labels.cpp).
  void Label(const std::string& bytes);
  void Symbol(Point at);
  void UserCharacter(const std::vector<double>& n);
  void CharacterPlot(const std::vector<double>& n);
  void SetCharacterSize(const std::vector<double>& n, bool relative);
  void SetDirection(const std::vector<double>& n, bool relative);
  // Of the font in use (0 standard, 1 alternate; -1 the one selected).
  Point CharacterSize(int font = -1) const;  // width and height in plotter units
  Point RunDirection() const;                // unit vector, logical
  double CellAdvance(int font = -1) const;
  double LineAdvance(int font = -1) const;
  TextStyle Style(HAlign h, VAlign v, int font = -1) const;

  // Fonts (standard_fonts.cpp).
  void DefineFont(const std::vector<double>& n, int font);
  void SetSymbolSet(const std::vector<double>& n, int font);
  int FontInUse(int font) const;
  TextFace Face(int font) const;
  std::optional<Point> FontSize(int font) const;
  bool LooksAlike(int a, int b) const;  // same face and size

  Sink& sink_;
  Options options_;
  PageState state_;
  std::string bufferedLabel_;  // BL, drawn by PB

  // What the sink was last told, and the polyline being gathered (physical).
  std::optional<Color> sentColor_;
  std::optional<double> sentWidth_;
  std::optional<Dash> sentDash_;
  std::vector<Point> path_;
  std::optional<Point> lastDot_;
  Dash patternDash_;
  LinePattern patternOf_;
  double periodOf_ = 0;
  bool drawnOnPage_ = false;

  // The polygon buffer: closed rings of logical points, for each point
  // whether the edge that reaches it was drawn with the pen down, and
  // whether the pen was down when PM1 or PM2 closed the ring (its closing
  // edge is then stroked by EP; a ring that a pen-up move ended has none).
  struct Ring {
    std::vector<Point> points;
    std::vector<bool> down;
    bool closedDown = false;
  };
  std::vector<Ring> polygon_;
  std::size_t polygonPoints_ = 0;
  // Counts the changes of the buffer, and what reached the page (drawing,
  // page ends): FP keeps the buffer clipped to the page for the buffer, clip
  // area and rotation it was made for, and the last fill's settings with
  // the count of what was drawn after it.
  std::uint64_t polygonSerial_ = 0, drawSerial_ = 0;
  std::uint64_t filledSerial_ = ~std::uint64_t{0};
  Rect filledClip_;
  int filledRotation_ = -1;
  std::vector<std::vector<Point>> filledRings_;
  std::vector<double> lastFill_;
  bool peFirstPair_ = true;
};

}  // namespace hpgl::standard
