// Labels: size, direction, placement (LO), control bytes in a label, DT,
// CP, symbols and user-defined characters.
#include <gtest/gtest.h>

#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::Case;
using test_support::ExpectCases;
using test_support::I;
using test_support::Lb;
using test_support::Sent;
using Ops = std::vector<std::string>;

// The default size, SR 0.75,1.5 on the default P1-P2 (10000 x 7200):
// characters 75 wide and 108 high, cells 112.5 wide, lines 216 apart.
constexpr const char* kDefaultStyle = "h=108 w=112.5 run=1,0 slant=0";

// The position comes first here because it changes in nearly every case. No face is appended,
// since these tests never define a font and the plotter's own face adds nothing to the operation.
std::string Text(const char* at, const char* text, const char* style = kDefaultStyle,
                 const char* align = "left bottom") {
  return std::string("text ") + at + " '" + text + "' " + style + " " + align;
}

// Runs the commands in a fresh interpreter and returns the pen by value, because the interpreter
// ends with the call. The sink is declared first so that it outlives the interpreter, which is
// built on it.
Point PenAfter(const std::vector<Command>& commands) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  for (const Command& c : commands) interpreter.Execute(c);
  return interpreter.State().pen;
}

TEST(StandardInterpreterLabels, SizeDirectionAndSlant) {
  const Command at = I("PA", {1000, 1000});
  // SI takes centimetres at 400 units each: 0.3 gives h=120, and 0.2 gives 80, times 1.5 for the
  // cell, so w=120. SR keeps its percentages and applies them to the P1-P2 in force when the label
  // is drawn, hence the same result with IP before or after it. ES 1,1 doubles both steps, so the
  // line drops 432 to 568. DR 1,1 is 100 across and 72 up, which scales to the unit vector
  // 0.812,0.584.
  ExpectCases({
      {"the default size", {at, Lb("ABC")}, {Text("1000,1000", "ABC")}},
      {"SI in centimetres",
       {at, I("SI", {0.2, 0.3}), Lb("A")},
       {Text("1000,1000", "A", "h=120 w=120 run=1,0 slant=0")}},
      {"SR in percent of P2-P1",
       {I("IP", {0, 0, 2000, 1000}), at, I("SR", {1, 2}), Lb("A")},
       {Text("1000,1000", "A", "h=20 w=30 run=1,0 slant=0")}},
      {"SR follows a later IP",
       {I("SR", {1, 2}), I("IP", {0, 0, 2000, 1000}), at, Lb("A")},
       {Text("1000,1000", "A", "h=20 w=30 run=1,0 slant=0")}},
      {"SI; returns to the default",
       {at, I("SI", {0.2, 0.3}), I("SI"), Lb("A")},
       {Text("1000,1000", "A")}},
      {"ES adds space between characters and lines",
       {at, I("ES", {1, 1}), Lb("A\r\nB")},
       {Text("1000,1000", "A", "h=108 w=225 run=1,0 slant=0"),
        Text("1000,568", "B", "h=108 w=225 run=1,0 slant=0")}},
      {"DI runs up",
       {at, I("DI", {0, 1}), Lb("A")},
       {Text("1000,1000", "A", "h=108 w=112.5 run=0,1 slant=0")}},
      {"DI is a direction, not a length",
       {at, I("DI", {-3, 0}), Lb("A")},
       {Text("1000,1000", "A", "h=108 w=112.5 run=-1,0 slant=0")}},
      {"DR in percent of P2-P1",
       {at, I("DR", {1, 1}), Lb("A")},
       {Text("1000,1000", "A", "h=108 w=112.5 run=0.812,0.584 slant=0")}},
      {"DI 0,0 is refused", {at, I("DI", {0, 0}), Lb("A")}, {Text("1000,1000", "A")}},
      {"SL slants",
       {at, I("SL", {0.5}), Lb("A")},
       {Text("1000,1000", "A", "h=108 w=112.5 run=1,0 slant=0.5")}},
      // Turned, P2-P1 is 7200 x 10000: relative characters 54 x 150.
      {"RO 90 turns the run on the page",
       {I("RO", {90}), at, Lb("A")},
       {Text("10040,1000", "A", "h=150 w=81 run=0,1 slant=0")}},
  });
}

TEST(StandardInterpreterLabels, OriginsPlaceTheLabel) {
  // "AB" at (1000, 1000); 11-19 move half a character (37.5 across, 54 up
  // or down) away from the point.
  struct Origin {
    int lo;
    const char* at;
    const char* align;
  };
  // Origins run in threes: left, center, right, and within each bottom, middle, top; adding 10
  // keeps the alignment and shifts the point. LO 11 moves to 1000 + 37.5 and 1000 + 54, while LO
  // 17 moves left to 962.5. A centred axis has no side to move away from, so 14 and 16 shift only
  // vertically, 12 and 18 only sideways, and 15 equals 5.
  const Origin origins[] = {
      {1, "1000,1000", "left bottom"},    {2, "1000,1000", "left middle"},
      {3, "1000,1000", "left top"},       {4, "1000,1000", "center bottom"},
      {5, "1000,1000", "center middle"},  {6, "1000,1000", "center top"},
      {7, "1000,1000", "right bottom"},   {8, "1000,1000", "right middle"},
      {9, "1000,1000", "right top"},      {11, "1037.5,1054", "left bottom"},
      {12, "1037.5,1000", "left middle"}, {13, "1037.5,946", "left top"},
      {14, "1000,1054", "center bottom"}, {15, "1000,1000", "center middle"},
      {16, "1000,946", "center top"},     {17, "962.5,1054", "right bottom"},
      {18, "962.5,1000", "right middle"}, {19, "962.5,946", "right top"},
  };
  for (const Origin& o : origins) {
    // The explicit double is required: braces do not allow an int variable to narrow into a list
    // of doubles.
    const std::vector<Command> commands{I("PA", {1000, 1000}), I("LO", {double(o.lo)}), Lb("AB")};
    EXPECT_EQ(Sent(commands), (Ops{Text(o.at, "AB", kDefaultStyle, o.align)})) << "LO " << o.lo;
    // Only the default origin moves the pen on to the next character.
    const Point pen = PenAfter(commands);
    // Two cells of 112.5 take the pen to 1225 under LO 1; under the other origins it stays on the
    // point given by PA.
    const Point expected = o.lo == 1 ? Point{1225, 1000} : Point{1000, 1000};
    EXPECT_EQ(pen, expected) << "LO " << o.lo;
  }
  // Origins out of range are refused: LO 1 stays.
  EXPECT_EQ(Sent({I("LO", {10}), I("LO", {20}), Lb("A")}), (Ops{Text("0,0", "A")}));
}

TEST(StandardInterpreterLabels, ControlBytesInALabel) {
  const Command at = I("PA", {1000, 1000});
  // A line normally goes out as one operation that carries its alignment, but BS breaks it into
  // runs, which are then placed by their own bottom left corner. For LO 5 the line is one cell
  // wide: 1000 - 56.25 = 943.75 and 1000 - 54 = 946. For LO 7, "AB\bCD" spans three cells, so it
  // starts at 1000 - 337.5 = 662.5, and CD overlaps B at 775. CR goes back to the point set by PA,
  // not to the start of the current label.
  ExpectCases({
      {"CR LF: back to the start, a line down",
       {at, Lb("AB\r\nCD")},
       {Text("1000,1000", "AB"), Text("1000,784", "CD")}},
      {"LF alone keeps the column",
       {at, Lb("AB\nCD")},
       {Text("1000,1000", "AB"), Text("1225,784", "CD")}},
      {"BS overstrikes: a slashed zero",
       {at, Lb("0\b/")},
       {Text("1000,1000", "0"), Text("1000,1000", "/")}},
      {"BS in a centred label: the line is placed here",
       {at, I("LO", {5}), Lb("0\b/")},
       {Text("943.75,946", "0"), Text("943.75,946", "/")}},
      {"BS in a right-aligned line of three cells",
       {at, I("LO", {7}), Lb("AB\bCD")},
       {Text("662.5,1000", "AB"), Text("775,1000", "CD")}},
      {"centred lines are centred one by one",
       {at, I("LO", {4}), Lb("AB\r\nCDE")},
       {Text("1000,1000", "AB", kDefaultStyle, "center bottom"),
        Text("1000,784", "CDE", kDefaultStyle, "center bottom")}},
      {"other control bytes draw nothing",
       {at, Lb("A\x01\x07"
               "B\tC")},
       {Text("1000,1000", "ABC")}},
      {"bytes beyond ASCII are boxes",
       {at, Lb("A\xE9\x7F")},
       {Text("1000,1000", "A\xE2\x96\xA1\xE2\x96\xA1")}},
      {"the next label goes on where the last ended",
       {at, Lb("AB"), Lb("C")},
       {Text("1000,1000", "AB"), Text("1225,1000", "C")}},
      {"CR in a later label returns to where the pen was moved",
       {at, Lb("AB"), Lb("C\r\nD")},
       {Text("1000,1000", "AB"), Text("1225,1000", "C"), Text("1000,784", "D")}},
      {"a label outside the window is not sent",
       {I("IW", {0, 0, 500, 500}), at, Lb("X"), I("PA", {100, 100}), Lb("Y")},
       {Text("100,100", "Y")}},
      {"no pen, no label", {I("SP", {0}), at, Lb("X")}, {}},
      {"BL keeps a label, PB draws it",
       {I("BL", {}, "AB"), at, I("PB"), Lb("C")},
       {Text("1000,1000", "AB"), Text("1225,1000", "C")}},
  });
  EXPECT_EQ(PenAfter({I("PA", {1000, 1000}), Lb("AB\r\nCD")}), (Point{1225, 784}));
  // The pen goes one cell forward, one back and one forward again, so it ends a single cell on.
  EXPECT_EQ(PenAfter({I("PA", {1000, 1000}), Lb("0\b/")}), (Point{1112.5, 1000}));
}

TEST(StandardInterpreterLabels, TerminatorModeAsTheInterpreterSeesIt) {
  // The reader hands LB the text without the terminator, or with it when DT
  // chose mode 0; the interpreter keeps DT's choice for whoever asks.
  RecordingSink sink;
  // One interpreter serves the whole test, because each DT has to be seen changing what the one
  // before it left.
  Interpreter interpreter(sink);
  interpreter.Execute(I("DT", {0}, "*"));
  EXPECT_EQ(interpreter.State().label.terminator, '*');
  EXPECT_TRUE(interpreter.State().label.terminatorPrinted);
  // In mode 0 the terminator is part of the text and takes a cell like any other character, which
  // moves the next label to 3 * 112.5 = 337.5.
  interpreter.Execute(Lb("AB*"));
  interpreter.Execute(I("DT", {1}, "@"));
  EXPECT_EQ(interpreter.State().label.terminator, '@');
  EXPECT_FALSE(interpreter.State().label.terminatorPrinted);
  interpreter.Execute(I("DT", {}, "#"));
  EXPECT_FALSE(interpreter.State().label.terminatorPrinted);  // mode 1 is the default
  // With neither mode nor character, DT goes back to the ETX byte, 0x03, as terminator.
  interpreter.Execute(I("DT"));
  EXPECT_EQ(interpreter.State().label.terminator, '\x03');
  interpreter.Execute(Lb("C"));
  // Finish has to come before the comparison, since the expected list ends with "page".
  interpreter.Finish();
  // This compares the sink's raw operations, so the pen's color and width show up ahead of the
  // first label; the expected lists of the other tests leave them out. With no PA, the labels
  // start at 0,0.
  EXPECT_EQ(sink.ops,
            (Ops{"color 0,0,0", "width 14", Text("0,0", "AB*"), Text("337.5,0", "C"), "page"}));
}

TEST(StandardInterpreterLabels, CharacterPlotSymbolsAndUserCharacters) {
  const Command at = I("PA", {1000, 1000});
  // SM marks a point before the line to it is written, and each symbol breaks the path, so the
  // line resumes with a new "M" at 2000,1000. An SM without a character ends this, leaving
  // 2000,2000 unmarked. A UC grid step is 75 / 4 = 18.75 across and 108 / 8 = 13.5 up; 99 lowers
  // the pen and -99 lifts it, so 4, 8 draws to 1075,1108. The next label starts one cell from the
  // origin, wherever the strokes ended.
  ExpectCases({
      {"SM puts the symbol at each later point",
       {I("SM", {}, "*"), at, I("PD", {2000, 1000}), I("SM"), I("PD", {2000, 2000})},
       {Text("1000,1000", "*", kDefaultStyle, "center middle"), "M 1000,1000", "L 2000,1000",
        Text("2000,1000", "*", kDefaultStyle, "center middle"), "M 2000,1000", "L 2000,2000"}},
      {"UC draws from grid moves, 4 to the width and 8 to the height",
       {at, I("UC", {99, 4, 8, -99, 0, -8, 99, -4, 0}), Lb("A")},
       {"M 1000,1000", "L 1075,1108", "M 1075,1000", "L 1000,1000", Text("1112.5,1000", "A")}},
      {"UC follows the direction",
       {at, I("DI", {0, 1}), I("UC", {99, 4, 0})},
       {"M 1000,1000", "L 1000,1075"}},
  });
  struct PenCase {
    const char* name;
    std::vector<Command> commands;
    Point pen;
  };
  // CP counts lines upwards, so {2, 1} gives 1000 + 2 * 112.5 and 1000 + 216. Without parameters
  // it acts like CR LF and goes down to 784. With DI 0,1 the cells run up the page, so only y
  // changes.
  const PenCase pens[] = {
      {"CP by cells and lines", {at, I("CP", {2, 1})}, {1225, 1216}},
      {"CP; starts a new line at the label's start", {at, Lb("AB"), I("CP")}, {1000, 784}},
      {"CP follows the direction", {at, I("DI", {0, 1}), I("CP", {2, 0})}, {1000, 1225}},
      {"UC moves on one cell", {at, I("UC", {99, 1, 1})}, {1112.5, 1000}},
  };
  for (const PenCase& c : pens) EXPECT_EQ(PenAfter(c.commands), c.pen) << c.name;
}

}  // namespace
}  // namespace hpgl::standard
