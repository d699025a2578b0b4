// Moves, polyline encoding, pens and the palette, line types.
#include <gtest/gtest.h>

#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::Case;
using test_support::ExpectCases;
using test_support::I;
using test_support::Pe;
using test_support::PenStep;
using test_support::Sent;
using test_support::Step;
using Ops = std::vector<std::string>;

// The expected ops show that a move reaches the sink only when a line starts from it: PU to 50,50
// sends nothing by itself, and the next PD opens with M 50,50. PA and PR change how pairs are read
// but leave the pen up or down, so their own pairs draw after a PD.
TEST(StandardInterpreterMoves, PenUpDownAbsoluteRelative) {
  ExpectCases({
      {"PD with a list draws a polyline",
       {I("PA", {100, 100}), I("PD", {200, 100, 200, 200})},
       {"M 100,100", "L 200,100", "L 200,200"}},
      {"PU with coordinates moves without drawing",
       {I("PD", {10, 0}), I("PU", {50, 50}), I("PD", {60, 50})},
       {"M 0,0", "L 10,0", "M 50,50", "L 60,50"}},
      {"PR makes the pairs relative, PA absolute again",
       {I("PA", {100, 100}), I("PR"), I("PD", {10, 0, 0, 10}), I("PA", {0, 0})},
       {"M 100,100", "L 110,100", "L 110,110", "L 0,0"}},
      {"PA/PR with coordinates keep the pen's state",
       {I("PD"), I("PA", {10, 10}), I("PR", {5, 0}), I("PU"), I("PA", {50, 50})},
       {"M 0,0", "L 10,10", "L 15,10"}},
      {"an odd number at the end is ignored", {I("PD", {10, 10, 20})}, {"M 0,0", "L 10,10"}},
      {"a pen-down move that goes nowhere is a dot",
       {I("PA", {30, 40}), I("PD", {30, 40})},
       {"dot 30,40"}},
      {"PD; alone draws nothing", {I("PA", {30, 40}), I("PD"), I("PU")}, {}},
  });
}

// Three PR steps of one user unit go from P1 to P2, in x 603 + 3 x 3333.33 = 10603. Rounding each
// stop to whole plotter units would end at 10602, so the position must keep its fraction between
// instructions.
TEST(StandardInterpreterMoves, PenPositionIsKeptExactly) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  interpreter.Execute(I("SC", {0, 3, 0, 3}));  // one user unit: 3333.33 x 2400 units
  interpreter.Execute(I("PA", {0, 0}));
  for (int i = 0; i < 3; ++i) interpreter.Execute(I("PR", {1, 1}));
  EXPECT_DOUBLE_EQ(interpreter.State().pen.x, 10603);
  EXPECT_DOUBLE_EQ(interpreter.State().pen.y, 7721);
  // With scaling ended, PA is read in plotter units, and a fractional or negative position must be
  // stored unchanged.
  interpreter.Execute(I("SC"));
  interpreter.Execute(I("PA", {0.25, -0.5}));
  EXPECT_EQ(interpreter.State().pen, (Point{0.25, -0.5}));
}

// Step takes dx and dy, then a pen-up flag and an absolute flag. Pen-up holds for its own pair
// alone: after Step(5, 5, true) moves to 115,115, Step(1, 1) draws to 116,116. The second argument
// of Pe marks a continued run, whose first pair draws too. In the scaled case a user unit is 1000
// / 10 = 100 plotter units, so a step of 2 covers 200.
TEST(StandardInterpreterPolyline, StepsMoveAsTheirFlagsSay) {
  ExpectCases({
      {"the first pair moves with the pen as it is, later pairs draw",
       {I("PA", {100, 100}), Pe({Step(10, 0), Step(0, 10), Step(5, 5, true), Step(1, 1)})},
       {"M 110,100", "L 110,110", "M 115,115", "L 116,116"}},
      {"the first pair draws when the pen is down",
       {I("PA", {100, 100}), I("PD"), Pe({Step(10, 0)})},
       {"M 100,100", "L 110,100"}},
      {"an absolute pair",
       {I("PA", {100, 100}), Pe({Step(0, 0, true), Step(50, 60, false, true)})},
       {"M 100,100", "L 50,60"}},
      {"a continued run is already down",
       {Pe({Step(10, 10, true)}), Pe({Step(10, 0)}, true)},
       {"M 10,10", "L 20,10"}},
      {"a new run starts with the pen as it is",
       {Pe({Step(10, 10, true), Step(10, 0)}), I("PU"), Pe({Step(10, 0)}), I("PD", {30, 20})},
       {"M 10,10", "L 20,10", "M 30,10", "L 30,20"}},
      {"relative pairs are in user units",
       {I("IP", {0, 0, 1000, 1000}), I("SC", {0, 10, 0, 10}), Pe({Step(1, 1, true), Step(2, 0)})},
       {"M 100,100", "L 300,100"}},
  });
  // Passing false keeps the color, width and dash ops that the lists above leave out. Pen 1's
  // black does not appear, because attributes are sent when a line needs them and pen 2 is
  // selected before the first line.
  EXPECT_EQ(Sent({Pe({Step(10, 10, true), PenStep(2), Step(10, 0)})}, false),
            (Ops{"color 255,0,0", "width 14", "dash solid", "M 10,10", "L 20,10"}));
}

// Attributes are repeated only when they change. In the PW case 0.5 mm is 0.5 x 40 = 20 units; PW
// 1,2 then alters pen 2 alone, so pen 1's path runs on with a bare L 20,0. Pen numbers past the
// count wrap to 1, not 0: with NP 4, pen 4 acts as 1. Pen 0 draws nothing yet still advances,
// hence M 10,0 after it.
TEST(StandardInterpreterPens, PaletteWidthsAndSelection) {
  // Each case moves relatively: every `line` draws 10 units further right.
  const Command line = I("PD", {10, 0});
  std::vector<Case> cases{
      {"pen 1 before any SP", {line}, {"color 0,0,0", "width 14", "dash solid", "M 0,0", "L 10,0"}},
      {"the default palette 0-7",
       {I("SP", {2}), line, I("SP", {3}), line, I("SP", {4}), line, I("SP", {5}), line,
        I("SP", {6}), line, I("SP", {7}), line},
       {"color 255,0,0", "width 14",      "dash solid",      "M 0,0",           "L 10,0",
        "color 0,255,0", "M 10,0",        "L 20,0",          "color 255,255,0", "M 20,0",
        "L 30,0",        "color 0,0,255", "M 30,0",          "L 40,0",          "color 255,0,255",
        "M 40,0",        "L 50,0",        "color 0,255,255", "M 50,0",          "L 60,0"}},
      {"pens 8 and 9 repeat 1 and 2",
       {I("SP", {8}), line, I("SP", {9}), line},
       {"color 0,0,0", "width 14", "dash solid", "M 0,0", "L 10,0", "color 255,0,0", "M 10,0",
        "L 20,0"}},
      {"NP 4: pens 4 and 5 repeat 1 and 2",
       {I("NP", {4}), I("SP", {4}), line, I("SP", {5}), line},
       {"color 0,0,0", "width 14", "dash solid", "M 0,0", "L 10,0", "color 255,0,0", "M 10,0",
        "L 20,0"}},
      {"a huge NP is held to the palette's size",
       {I("NP", {1e12}), I("SP", {300}), line},
       {"color 0,255,0", "width 14", "dash solid", "M 0,0", "L 10,0"}},
      {"PC sets a colour, PC pen; restores it",
       {I("PC", {1, 10, 20, 300}), line, I("PC", {1}), line},
       {"color 10,20,255", "width 14", "dash solid", "M 0,0", "L 10,0", "color 0,0,0", "M 10,0",
        "L 20,0"}},
      {"PW in millimetres, for all pens or one",
       {I("PW", {0.5}), line, I("PW", {1, 2}), line, I("SP", {2}), line},
       {"color 0,0,0", "width 20", "dash solid", "M 0,0", "L 10,0", "L 20,0", "color 255,0,0",
        "width 40", "M 20,0", "L 30,0"}},
      {"SP with a negative number is refused",
       {I("SP", {-2}), line},
       {"color 0,0,0", "width 14", "dash solid", "M 0,0", "L 10,0"}},
      {"WU 1: widths in percent of the P1-P2 diagonal",
       {I("WU", {1}), I("PW", {1}), line},
       {"color 0,0,0", "width 123.223", "dash solid", "M 0,0", "L 10,0"}},
      {"SP0 and SP; put the pen away",
       {I("SP", {0}), line, I("SP", {1}), line, I("SP"), line},
       {"color 0,0,0", "width 14", "dash solid", "M 10,0", "L 20,0"}},
  };
  // PR has to come first: in the default absolute mode a second `line` would end at 10,0 again
  // instead of reaching 20,0.
  for (Case& c : cases) c.commands.insert(c.commands.begin(), I("PR"));
  ExpectCases(cases, false);
}

// Dash and gap lengths alternate as shares of the period, and a dash of 0 is a dot. LT 3 splits
// 492.893 into 70 % and 30 %, 345.025 and 147.868. After LT 2,10 the period stays 1232.234, so the
// same split gives 862.564 and 369.67.
TEST(StandardInterpreterLineTypes, PatternsAreDashesInPlotterUnits) {
  // The default P1-P2 diagonal is 12322.337 units; 4 % of it is 492.893.
  const Command line = I("PD", {1000, 0});
  ExpectCases(
      {
          {"LT 1: a dot then a gap",
           {I("LT", {1}), line},
           {"color 0,0,0", "width 14", "dash 0,492.893", "M 0,0", "L 1000,0"}},
          {"LT 2",
           {I("LT", {2}), line},
           {"color 0,0,0", "width 14", "dash 246.447,246.447", "M 0,0", "L 1000,0"}},
          {"LT 3",
           {I("LT", {3}), line},
           {"color 0,0,0", "width 14", "dash 345.025,147.868", "M 0,0", "L 1000,0"}},
          {"LT 4 with a period of 10 %",
           {I("LT", {4, 10}), line},
           {"color 0,0,0", "width 14", "dash 985.787,123.223,0,123.223", "M 0,0", "L 1000,0"}},
          {"LT 5",
           {I("LT", {5}), line},
           {"color 0,0,0", "width 14", "dash 345.025,49.289,49.289,49.289", "M 0,0", "L 1000,0"}},
          {"LT 6",
           {I("LT", {6}), line},
           {"color 0,0,0", "width 14", "dash 246.447,49.289,49.289,49.289,49.289,49.289", "M 0,0",
            "L 1000,0"}},
          {"LT; is solid again",
           {I("LT", {2}), I("LT"), line},
           {"color 0,0,0", "width 14", "dash solid", "M 0,0", "L 1000,0"}},
          {"LT n keeps the last period",
           {I("LT", {2, 10}), I("LT", {3}), line},
           {"color 0,0,0", "width 14", "dash 862.564,369.67", "M 0,0", "L 1000,0"}},
          {"patterns out of range are refused",
           {I("LT", {9}), I("LT", {2, 0}), line},
           {"color 0,0,0", "width 14", "dash solid", "M 0,0", "L 1000,0"}},
      },
      false);
}

// Negative types are fitted so that the line ends on a dash or dot. LT -2 has half-period dashes,
// so 250 holds 2.5 periods of 100, while 260 stretches the period to 260 / 2.5 = 104. LT -4 covers
// 180 as one period (dash 80, gap 10, dot, gap 10) and a closing dash of 80.
TEST(StandardInterpreterLineTypes, DotsAndAdaptivePatternsAreBrokenUpHere) {
  // With P1-P2 3000 x 4000 the diagonal is 5000: 2 % of it is 100 units.
  const Command ip = I("IP", {0, 0, 3000, 4000});
  ExpectCases({
      {"LT 0: a dot at each point",
       {I("LT", {0}), I("PD", {100, 0, 100, 100})},
       {"dot 0,0", "dot 100,0", "dot 100,100"}},
      {"LT -2 on a line of 2.5 periods: two periods and a dash",
       {ip, I("LT", {-2, 2}), I("PD", {250, 0})},
       {"M 0,0", "L 50,0", "M 100,0", "L 150,0", "M 200,0", "L 250,0"}},
      {"LT -2 stretches the period to fit",
       {ip, I("LT", {-2, 2}), I("PD", {260, 0})},
       {"M 0,0", "L 52,0", "M 104,0", "L 156,0", "M 208,0", "L 260,0"}},
      {"LT -2 on a short line: one dash",
       {ip, I("LT", {-2, 2}), I("PD", {30, 0})},
       {"M 0,0", "L 30,0"}},
      {"LT -1: dots at both ends and between",
       {ip, I("LT", {-1, 2}), I("PD", {0, 200})},
       {"dot 0,0", "dot 0,100", "dot 0,200"}},
      {"LT -4 starts and ends on a dash",
       {ip, I("LT", {-4, 2}), I("PD", {0, 180})},
       {"M 0,0", "L 0,80", "dot 0,90", "M 0,100", "L 0,180"}},
  });
}

TEST(StandardInterpreterLineTypes, TinyPeriodsStayBounded) {
  // A period of a millionth of a percent is held to one plotter unit;
  // adaptive lines hold at most a thousand periods.
  const Ops fixed = Sent({I("LT", {2, 1e-6}), I("PD", {10000, 0})}, false);
  EXPECT_EQ(fixed[2], "dash 0.5,0.5");
  // This line is about 12207 units long, so one-unit periods alone would give over 12000 dashes;
  // here the cap on periods takes effect.
  const Ops adaptive = Sent({I("LT", {-2, 1e-6}), I("PD", {10000, 7000})});
  // A dash costs two ops, M and L, and a closing dash follows the last period, hence the + 1.
  EXPECT_LE(adaptive.size(), 2 * (kMaxAdaptivePeriods + 1));
  // The lower bound keeps an empty result or a single solid line from passing.
  EXPECT_GE(adaptive.size(), 2 * kMaxAdaptivePeriods);
}

}  // namespace
}  // namespace hpgl::standard
