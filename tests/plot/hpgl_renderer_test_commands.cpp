// What each command does: pens and their colours, the pen 2 cycle across
// drawings, skipped points, line types, labels and their terminator, and the
// settings of each mode.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/plot/hpgl_renderer_test_support.h"

namespace {

// Draws one plot onto a fresh recording canvas; the drawing must end normally.
class Commands : public RendererTest {
 protected:
  // Returns the fixture's own canvas, so a second Draw in one test adds its operations behind the
  // first, and pen, font and position stay as they were left. Tests that loop over cases therefore
  // clear Canvas.Ops before each drawing. The ending is checked with EXPECT because googletest's
  // fatal ASSERT macros need a function that returns void.
  RecordingCanvas& Draw(const std::string& plot, bool toScreen = true) {
    const Outcome outcome = DrawAndCatch(Folder.Write("cmd.HPG", plot), &Canvas, toScreen);
    EXPECT_EQ(Outcome::Ends, outcome) << OutcomeName(outcome);
    return Canvas;
  }
  // Moves and labels are passed over, so entry i is the colour of the i-th drawn line, not of the
  // i-th operation.
  std::vector<TColor> LineColors() const {
    std::vector<TColor> colors;
    for (const DrawOp& op : Canvas.Ops) {
      if (op.What == DrawOp::Line) colors.push_back(op.PenColor);
    }
    return colors;
  }
  RecordingCanvas Canvas;
};

// Each case is used twice: for the colour and counter after a plain SP, and for its effect on a
// skip already begun by SP4.
struct PenCase {
  std::string Text;    // after SP
  TColor LineColor;    // of the line drawn after it
  std::int32_t Cycle;  // PenCycle afterwards
  bool EndsSkip;       // whether it ends an SP4's skip
};

// Only the first byte after SP counts: "12" acts as "1", while " 1" begins with a blank and gets
// silver like an unknown pen. "4" and the empty text leave the mode's starting blue and the
// counter alone.
TEST_F(Commands, SelectPenPicksTheColourByTheFirstByte) {
  const std::vector<PenCase> cases = {
      {"1", clGreen, 0, true},    {"12", clGreen, 0, true},  {"2", clBlue, 1, true},
      {"21", clBlue, 1, true},    {"3", clSilver, 0, true},  {"0", clSilver, 0, true},
      {" 1", clSilver, 0, true},  {"x", clSilver, 0, true},  {"\xff", clSilver, 0, true},
      {"4", clBlue, 0, false},    {"", clBlue, 0, false},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE("SP" + c.Text);
    // The counter outlives a drawing, so without the reset the "21" case would follow "2" at 1 and
    // get lime instead of blue.
    PenCycle = 0;
    Canvas.Ops.clear();
    // five points, so that the last is drawn even after an SP4
    Draw("SP" + c.Text + ";PD;PA3300,0,300,1500,3300,0,300,1500,3300,0;");
    ASSERT_FALSE(LineColors().empty());
    EXPECT_EQ(c.LineColor, LineColors().back());
    EXPECT_EQ(c.Cycle, PenCycle);

    Canvas.Ops.clear();
    // One pen-down point after SP4 is drawn only if the second SP ended the skip; a skip still
    // running swallows it and no line is recorded. The counter is not reset here, since only the
    // number of lines matters.
    Draw("SP4;SP" + c.Text + ";PD;PA3300,0;");
    EXPECT_EQ(c.EndsSkip ? 1u : 0u, LineColors().size());
  }
}

// The counter grows by one per SP2 and is not wrapped at five. From 0 the first drawing uses
// entries 0 to 2 and leaves 3; the second uses 3, 4 and then 5 mod 5 = 0, which is blue again, and
// leaves 6.
TEST_F(Commands, PenTwoCyclesThroughFiveColoursAcrossDrawings) {
  const std::string plot = "PD;SP2;PA3300,0;SP2;PA300,1500;SP2;PA3300,0;SP\r";
  Draw(plot);
  EXPECT_EQ((std::vector<TColor>{clBlue, clLime, clRed}), LineColors());
  EXPECT_EQ(3, PenCycle);
  Canvas.Ops.clear();
  Draw(plot);
  EXPECT_EQ((std::vector<TColor>{clTeal, clOlive, clBlue}), LineColors());
  EXPECT_EQ(6, PenCycle);
}

// The start value is taken modulo 5, also when negative: -1 counts as 4, so olive comes first. The
// largest value, 2147483647, counts as 2 and must go on to 3 and 4 (red, teal, olive); wrapping
// round to the smallest integer would give red a second time.
TEST_F(Commands, PenCycleFromAnyStartingValueStaysInTheTable) {
  constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  const std::vector<std::pair<std::int32_t, std::vector<TColor>>> cases = {
      {0, {clBlue, clLime, clRed}},
      {4, {clOlive, clBlue, clLime}},
      {largest - 1, {clLime, clRed, clTeal}},
      {largest, {clRed, clTeal, clOlive}},
      {-1, {clOlive, clBlue, clLime}},
      {std::numeric_limits<std::int32_t>::min(), {clRed, clTeal, clOlive}},
  };
  for (const auto& [start, colors] : cases) {
    SCOPED_TRACE(start);
    PenCycle = start;
    Canvas.Ops.clear();
    Draw("PD;SP2;PA3300,0;SP2;PA300,1500;SP2;PA3300,0;");
    EXPECT_EQ(colors, LineColors());
    EXPECT_GE(PenCycle, 0);
  }
}

// Only pen-down points use up the skip, and they are counted across PA commands: 2 + 1 + 1 points
// in the third case, then the fifth is drawn. A skipped point does not move the pen either, so the
// first case draws from (233,150), where PU left it. A second SP4 starts the count of four afresh,
// SP1 ends the skip, and a bare SP lets it run on.
TEST_F(Commands, SkipPassesOverFourPenDownPoints) {
  const std::string sixPoints = "PA3300,0,300,1500,3300,0,300,1500,3300,1500,300,0;";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PU;PA1700,750;SP4;PD;" + sixPoints,
       "M(233,150) L(233,150)-(500,0) L(500,0)-(0,300)"},
      {"SP4;PU;" + sixPoints + "PD;" + sixPoints,
       "M(500,300) M(0,0) M(500,300) M(0,0) M(500,0) M(0,300) "
       "L(0,300)-(500,0) L(500,0)-(0,300)"},
      {"SP4;PD;PA3300,0,300,1500;PA3300,0;PA300,1500;PA3300,1500;", "L(0,0)-(500,0)"},
      {"SP4;PD;PA3300,0;SP4;PA3300,0,300,1500,3300,0,300,1500,3300,1500;",
       "L(0,0)-(500,0)"},
      {"SP4;PD;PA3300,0,300,1500;SP1;PA3300,1500;", "L(0,0)-(500,0)"},
      {"SP4;PD;PA3300,0,300,1500;SP;PA3300,1500,300,0,3300,1500;", "L(0,0)-(500,0)"},
  };
  for (const auto& [plot, shapes] : cases) {
    SCOPED_TRACE(plot);
    Canvas.Ops.clear();
    // The position carries over from the case before, and several expected lines start at (0,0).
    Canvas.PenPos = {0, 0};
    EXPECT_EQ(shapes, Draw(plot).Shapes());
  }
}

// The text is not read as a number: a single byte of it, even "0", a blank or a line feed, means
// dotted, and only an empty text means solid.
TEST_F(Commands, LineTypeTextChoosesDottedOrSolid) {
  const std::vector<std::pair<std::string, TPenStyle>> cases = {
      {"LT;", psSolid},    {"LT\r", psSolid},     {"LT0;", psDot},   {"LT2;", psDot},
      {"LT1,5;", psDot},   {"LT ;", psDot},       {"LT\n;", psDot},  {"", psDash},
      {"LT2;LT;", psSolid}, {"LT;LT3;", psDot},
  };
  for (const auto& [lineType, style] : cases) {
    SCOPED_TRACE(lineType);
    Canvas.Ops.clear();
    Canvas.Pen()->Style = psDash;  // what the canvas had before: kept without LT
    Draw(lineType + "PD;PA3300,0;");
    ASSERT_EQ(1u, Canvas.Ops.size());
    EXPECT_EQ(style, Canvas.Ops[0].PenStyle);
    // The style is also left on the canvas pen after the drawing, where the next drawing finds it.
    EXPECT_EQ(style, Canvas.Pen()->Style);
  }
}

struct LabelCase {
  std::string Plot;
  bool ToScreen;
  std::string Shapes;
};

// Every LB takes a line of the column, even an empty one, but lower-case "lb" takes none. Only the
// first terminator in a label becomes a blank. DT sets it from its first byte, and an empty DT
// keeps the current one; each drawing starts again with \x03. A label also moves the pen to the
// end of its text: "ABC" starts at x 30 and the next line at 51.
TEST_F(Commands, LabelsFormAColumnWithTheirTerminatorBlanked) {
  const std::vector<LabelCase> cases = {
      {"LBABC\x03;LBDEF;LB;LBX;", true,
       "T(30,300)'ABC ' T(30,315)'DEF' T(30,330)'' T(30,345)'X'"},
      {"LBABC\x03;LBDEF\r", false, "T(200,1600)'ABC ' T(200,1680)'DEF'"},
      {"DT*;LBAB*C*D;", true, "T(30,300)'AB C*D'"},
      {"DT*x;LBA*B\x03;", true, "T(30,300)'A B\x03'"},
      {"DT;LBA\x03" "B;", true, "T(30,300)'A B'"},
      {"DT*;DT;LBA*B;", true, "T(30,300)'A B'"},
      {"LBA\x03\x03;", true, "T(30,300)'A \x03'"},
      {"LB\x82\xa0\x03;", true, "T(30,300)'あ '"},  // decoded from code page 932
      {"LBAB;CD;LBE;", true, "T(30,300)'AB' T(30,315)'E'"},
      {"LB line\nfeed\r", true, "T(30,300)' line\nfeed'"},
      {"LBABC;PD;PA3300,0;", true, "T(30,300)'ABC' L(51,300)-(500,300)"},
      {"LB;PD;PA3300,0;", true, "T(30,300)'' L(30,300)-(500,300)"},
      {"PU;PA3300,0;LBA;PA300,1500;", true, "M(500,300) T(30,300)'A' M(0,0)"},
      {"lbA;LBB;", true, "T(30,300)'B'"},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.Plot);
    // The pen position need not be reset here: where a case draws a line, a label before it has
    // already placed the pen.
    Canvas.Ops.clear();
    EXPECT_EQ(c.Shapes, Draw(c.Plot, c.ToScreen).Shapes());
  }
}

// Guards against texts being cut at a fixed length, above, at and well beyond 100 bytes.
TEST_F(Commands, LongTextsAreKeptWhole) {
  std::string pairs;
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    // Six plot units are one pixel across, so each pair moves the end point by exactly one: 306
    // gives x 1, 312 gives x 2. A lost or damaged pair would show up as a missing or misplaced
    // line.
    const int x = 300 + 6 * (i + 1);
    pairs += (i ? "," : "") + std::to_string(x) + ",0";
    const std::string from = i ? "(" + std::to_string(i) + ",300)" : "(0,0)";
    expected += (i ? " " : "") + std::string("L") + from + "-(" + std::to_string(i + 1) + ",300)";
  }
  ASSERT_GT(pairs.size(), 100u);
  EXPECT_EQ(expected, Draw("PD;PA" + pairs + ";").Shapes());

  const std::string longLabel(300, 'L');
  Canvas.Ops.clear();
  EXPECT_EQ("T(30,300)'" + longLabel + "'", Draw("LB" + longLabel + ";").Shapes());

  // exactly 100 bytes, the last pair at its end
  const std::string tail = "306,0,3300,0";
  // Leading zeros fill the text up without changing its value: 88 of them join the 306, and the
  // number still maps to x 1.
  const std::string hundred = std::string(100 - tail.size(), '0') + tail;
  ASSERT_EQ(100u, hundred.size());
  Canvas.Ops.clear();
  Canvas.PenPos = {0, 0};
  EXPECT_EQ("L(0,0)-(1,300) L(1,300)-(500,300)", Draw("PD;PA" + hundred + ";").Shapes());
}

struct ModeCase {
  bool ToScreen;
  int PenWidth;
  int FontSize;
};

TEST_F(Commands, EachModeSetsWidthColourAndFontSizeEvenForAnEmptyFile) {
  const std::vector<ModeCase> modes = {{true, 1, 10}, {false, 5, 15}};
  const std::vector<std::string> plots = {"", "\r\n", "PD;SP1;PA3300,0;LBA;"};
  for (const ModeCase& mode : modes) {
    for (const std::string& plot : plots) {
      SCOPED_TRACE(std::string(mode.ToScreen ? "screen " : "printer ") + plot);
      Canvas.Ops.clear();
      // Values that belong to neither mode, so a setting the renderer fails to make cannot pass by
      // chance.
      Canvas.Pen()->Width = 9;
      Canvas.Pen()->Color = clYellow;
      Canvas.Font()->Size = 3;
      Draw(plot, mode.ToScreen);
      for (const DrawOp& op : Canvas.Ops) {
        EXPECT_EQ(mode.PenWidth, op.PenWidth);
        EXPECT_EQ(mode.FontSize, op.FontSize);
      }
      // The plots without commands record no operations, so for them the loop above checks nothing
      // and these lines do the work.
      EXPECT_EQ(mode.PenWidth, Canvas.Pen()->Width);
      EXPECT_EQ(mode.FontSize, Canvas.Font()->Size);
      EXPECT_EQ(plot.empty() || plot == "\r\n" ? clBlue : clGreen, Canvas.Pen()->Color);
    }
  }
}

// The first drawing records a move and a dotted line ending at (0,0). The second gives neither a
// start point nor an LT, so its line, operation 2, shows what was carried over.
TEST_F(Commands, PenStyleAndPositionCarryOverToTheNextDrawing) {
  Draw("PU;PA3300,0;PD;LT1;PA300,1500;");
  Draw("PD;PA3300,1500;");
  ASSERT_EQ(3u, Canvas.Ops.size());
  EXPECT_EQ("L(0,0)-(500,0)", Canvas.Ops[2].Shape());
  EXPECT_EQ(psDot, Canvas.Ops[2].PenStyle);
}

}  // namespace
