// The page and its units: IP IR SC IW RO PS IN DF, page ends, output
// instructions.
#include <gtest/gtest.h>

#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::I;
using test_support::Sent;
using Ops = std::vector<std::string>;

// One run of commands and the pen position it must end at; the name only labels a failure.
struct PointCase {
  const char* name;
  std::vector<Command> commands;
  Point pen;  // where the pen stands afterwards, in plotter units
};

// Every call builds its own interpreter, so scaling and P1/P2 from one case cannot affect the
// next.
Point PenAfter(const std::vector<Command>& commands) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  for (const Command& c : commands) interpreter.Execute(c);
  return interpreter.State().pen;
}

// The anisotropic form scales each axis by itself: 50 of 100 gives 603 + 5000 = 5603 and 521 +
// 3600 = 4121. The isotropic form takes the smaller scale for both axes: on 2000 x 1000 with 10 x
// 10 units that is 100, leaving 1000 spare in x, of which the given percentage goes to the left.
// The factor form counts plotter units per user unit from P1: 100 + 10 x 2.5 = 125. A refused SC
// leaves plotter units in force, so PA 7,8 lands on 7,8.
TEST(StandardInterpreterScale, UserUnitsMapOntoPlotterUnitsAsEachFormSays) {
  // Default P1 (603, 521), P2 (10603, 7721): 10000 x 7200 units apart.
  const PointCase cases[] = {
      {"anisotropic on the default P1/P2",
       {I("SC", {0, 100, 0, 100}), I("PA", {50, 50})},
       {5603, 4121}},
      {"anisotropic at the user corners",
       {I("SC", {-10, 10, 0, 200}), I("PA", {10, 200})},
       {10603, 7721}},
      {"anisotropic on P1/P2 of IP",
       {I("IP", {0, 0, 1000, 2000}), I("SC", {0, 10, 0, 10}), I("PA", {3, 4})},
       {300, 800}},
      {"anisotropic with x reversed", {I("SC", {100, 0, 0, 100}), I("PA", {25, 0})}, {8103, 521}},
      {"isotropic, spare room shared 50/50",
       {I("IP", {0, 0, 2000, 1000}), I("SC", {0, 10, 0, 10, 1}), I("PA", {0, 0})},
       {500, 0}},
      {"isotropic, the far corner",
       {I("IP", {0, 0, 2000, 1000}), I("SC", {0, 10, 0, 10, 1}), I("PA", {10, 10})},
       {1500, 1000}},
      {"isotropic, spare room all to the right",
       {I("IP", {0, 0, 2000, 1000}), I("SC", {0, 10, 0, 10, 1, 0, 0}), I("PA", {0, 0})},
       {0, 0}},
      {"isotropic, spare room all to the left",
       {I("IP", {0, 0, 2000, 1000}), I("SC", {0, 10, 0, 10, 1, 100, 100}), I("PA", {0, 0})},
       {1000, 0}},
      {"isotropic, spare room above and below",
       {I("IP", {0, 0, 1000, 2000}), I("SC", {0, 10, 0, 10, 1, 50, 25}), I("PA", {10, 10})},
       {1000, 1250}},
      {"factor form from P1",
       {I("IP", {100, 200, 5000, 5000}), I("SC", {0, 2.5, 0, 4, 2}), I("PA", {10, 10})},
       {125, 240}},
      {"factor form, user origin moved",
       {I("IP", {100, 200, 5000, 5000}), I("SC", {10, 2, 20, 3, 2}), I("PA", {10, 20})},
       {100, 200}},
      {"SC; ends scaling", {I("SC", {0, 1, 0, 1}), I("SC"), I("PA", {5, 7})}, {5, 7}},
      {"IP after SC rescales",
       {I("SC", {0, 10, 0, 10}), I("IP", {0, 0, 1000, 1000}), I("PA", {5, 5})},
       {500, 500}},
      {"PR in user units",
       {I("SC", {0, 100, 0, 100}), I("PA", {0, 0}), I("PR", {10, 10})},
       {1603, 1241}},
      {"a degenerate SC is refused", {I("SC", {5, 5, 0, 10}), I("PA", {7, 8})}, {7, 8}},
      {"a zero factor is refused", {I("SC", {0, 0, 0, 1, 2}), I("PA", {7, 8})}, {7, 8}},
  };
  for (const PointCase& c : cases) {
    const Point pen = PenAfter(c.commands);
    // The mapping divides and multiplies doubles, so the result is compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(pen.x, c.pen.x, 1e-9) << c.name;
    EXPECT_NEAR(pen.y, c.pen.y, 1e-9) << c.name;
  }
}

// User 0,0 and 100,100 fall on P1 and P2, so the sink must receive those corners and no user
// units.
TEST(StandardInterpreterScale, ScaledLinesArriveInPlotterUnits) {
  EXPECT_EQ(Sent({I("SC", {0, 100, 0, 100}), I("PU", {0, 0}), I("PD", {100, 100})}),
            (Ops{"M 603,521", "L 10603,7721"}));
}

// IP with one point shifts P2 by the same distance: 1000 + 10000 = 11000 and 1000 + 7200 = 8200.
// Coinciding points are pushed a unit apart, so the P1-P2 extent is not zero when scaling divides
// it. IR takes percentages of the 11040 x 7721 page: 10 % of 11040 is 1104, 70 % of 7721 is
// 5404.7.
TEST(StandardInterpreterPage, P1AndP2FollowIpAndIr) {
  struct Case {
    const char* name;
    std::vector<Command> commands;
    Point p1, p2;
  };
  const Case cases[] = {
      {"the defaults", {}, {603, 521}, {10603, 7721}},
      {"IP with both points", {I("IP", {10, 20, 30, 40})}, {10, 20}, {30, 40}},
      {"IP with P1 only keeps the distance", {I("IP", {1000, 1000})}, {1000, 1000}, {11000, 8200}},
      {"IP; restores", {I("IP", {10, 20, 30, 40}), I("IP")}, {603, 521}, {10603, 7721}},
      {"IP with P1 = P2 moves P2 a unit", {I("IP", {50, 50, 50, 50})}, {50, 50}, {51, 51}},
      {"IR in percent of the hard-clip area",
       {I("IR", {10, 20, 60, 70})},
       {1104, 1544.2},
       {6624, 5404.7}},
      {"IN restores", {I("IP", {1, 2, 3, 4}), I("IN")}, {603, 521}, {10603, 7721}},
      {"DF keeps them", {I("IP", {1, 2, 3, 4}), I("DF")}, {1, 2}, {3, 4}},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    Interpreter interpreter(sink);
    for (const Command& command : c.commands) interpreter.Execute(command);
    EXPECT_NEAR(interpreter.State().p1.x, c.p1.x, 1e-9) << c.name;
    EXPECT_NEAR(interpreter.State().p1.y, c.p1.y, 1e-9) << c.name;
    EXPECT_NEAR(interpreter.State().p2.x, c.p2.x, 1e-9) << c.name;
    EXPECT_NEAR(interpreter.State().p2.y, c.p2.y, 1e-9) << c.name;
  }
}

TEST(StandardInterpreterPage, InAndDfSetTheirDefaults) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  for (const Command& c : {I("SC", {0, 10, 0, 10}), I("PR"), I("PA", {5, 5}), I("IW", {0, 0, 5, 5}),
                           I("LT", {2}), I("SI", {1, 1}), I("SP", {3})})
    interpreter.Execute(c);
  // DF ends scaling, but the pen is held in plotter units, so the point reached as user 5,5 stays
  // at 5603,4121. The selected pen survives as well.
  interpreter.Execute(I("DF"));
  const PageState& s = interpreter.State();
  EXPECT_EQ(s.scaling.kind, Scaling::kOff);
  EXPECT_FALSE(s.relative);
  EXPECT_TRUE(s.lineType.solid);
  EXPECT_TRUE(s.label.relativeSize);
  EXPECT_EQ(s.window, s.hardClip);
  EXPECT_EQ(s.pen, (Point{5603, 4121}));  // DF leaves the pen where it was
  EXPECT_EQ(s.selectedPen, 3);
  // IN goes further than DF: it also sends the pen home, lifts it and selects pen 1.
  interpreter.Execute(I("IN"));
  EXPECT_EQ(interpreter.State().pen, (Point{0, 0}));
  EXPECT_EQ(interpreter.State().selectedPen, 1);
  EXPECT_FALSE(interpreter.State().penDown);
}

// Clipping changes what is sent, not where the pen goes. The polyline that leaves at 1000,500 runs
// on outside to 1500,800 and re-enters at 1000,800, where a new M is needed so that no line joins
// the two cut points. A window given in user units is converted first: 50 of 100 in x becomes 603
// + 5000 = 5603.
TEST(StandardInterpreterWindow, LinesAreCutToTheWindowAndTheHardClipArea) {
  struct Case {
    const char* name;
    std::vector<Command> commands;
    Ops ops;
  };
  const Case cases[] = {
      {"across the window",
       {I("IW", {1000, 1000, 2000, 2000}), I("PA", {0, 1500}), I("PD", {3000, 1500})},
       {"M 1000,1500", "L 2000,1500"}},
      {"a diagonal through two corners",
       {I("IW", {1000, 1000, 2000, 2000}), I("PA", {500, 500}), I("PD", {2500, 2500})},
       {"M 1000,1000", "L 2000,2000"}},
      {"wholly outside", {I("IW", {1000, 1000, 2000, 2000}), I("PD", {500, 3000})}, {}},
      {"a polyline that leaves and comes back starts again",
       {I("IW", {0, 0, 1000, 1000}), I("PD", {500, 500, 1500, 500, 1500, 800, 500, 800})},
       {"M 0,0", "L 500,500", "L 1000,500", "M 1000,800", "L 500,800"}},
      {"the window in user units",
       {I("SC", {0, 100, 0, 100}), I("IW", {0, 0, 50, 50}), I("PA", {0, 25}), I("PD", {100, 25})},
       {"M 603,2321", "L 5603,2321"}},
      {"IW; restores the hard-clip area",
       {I("IW", {0, 0, 10, 10}), I("IW"), I("PD", {100, 100})},
       {"M 0,0", "L 100,100"}},
      {"the hard-clip area bounds everything",
       {I("PA", {10000, 100}), I("PD", {12000, 100})},
       {"M 10000,100", "L 11040,100"}},
      {"a window beyond the page is cut to it",
       {I("IW", {-500, -500, 20000, 20000}), I("PA", {-100, 10}), I("PD", {100, 10})},
       {"M 0,10", "L 100,10"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sent(c.commands), c.ops) << c.name;
}

// Without page clipping the first line keeps its ends at -5000 and 20000, while the IW window
// still cuts the second to -1000..0. The pen itself went on to 2000,-500, so the line after IW;
// starts there and not at the cut.
TEST(StandardInterpreterWindow, WithoutThePageOnlyTheWindowClips) {
  RecordingSink sink;
  Interpreter interpreter(sink, Interpreter::Options{.clipToPage = false});
  for (const Command& c :
       {I("PA", {-5000, -100}), I("PD", {20000, -100}), I("PU"), I("IW", {-1000, -1000, 0, 0}),
        I("PA", {-2000, -500}), I("PD", {2000, -500}), I("IW"), I("PD", {3000, -500})})
    interpreter.Execute(c);
  // Finish closes the page that was drawn on, which gives the last op, "page".
  interpreter.Finish();
  EXPECT_EQ(sink.ops, (Ops{"color 0,0,0", "width 14", "dash solid", "M -5000,-100", "L 20000,-100",
                           "M -1000,-500", "L 0,-500", "M 2000,-500", "L 3000,-500", "page"}));
}

// A cut fill stays one closed outline: the rectangle from 50,50 to 200,80 gets new corners at x =
// 100.
TEST(StandardInterpreterWindow, FilledAreasAreCutToTheWindow) {
  EXPECT_EQ(Sent({I("IW", {0, 0, 100, 100}), I("PA", {50, 50}), I("RA", {200, 80})}),
            (Ops{"fill evenodd 50,50 100,50 100,80 50,80"}));
}

// At 90 degrees a point x,y lands on 11040 - y, x, so 100,200 becomes 10840,100. At 180 it is
// 11040 - x, 7721 - y, and at 270 it is y, 7721 - x.
TEST(StandardInterpreterRotation, RoTurnsTheCoordinateSystemOnThePage) {
  // The page is 11040 x 7721; a line from (100, 200) to (300, 200).
  struct Case {
    int degrees;
    Ops ops;
  };
  const Case cases[] = {
      {0, {"M 100,200", "L 300,200"}},
      {90, {"M 10840,100", "L 10840,300"}},
      {180, {"M 10940,7521", "L 10740,7521"}},
      {270, {"M 200,7621", "L 200,7421"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        Sent({I("RO", {static_cast<double>(c.degrees)}), I("PA", {100, 200}), I("PD", {300, 200})}),
        c.ops)
        << "RO " << c.degrees;
  }
}

// Turning by 90 swaps the page's sides and re-expresses stored points by x' = y, y' = 11040 - x.
// The pen at 1000,2000 becomes 2000,10040, and P1's y comes from the old P2: 11040 - 10603 = 437.
TEST(StandardInterpreterRotation, TurnedSystemHasItsOwnHardClipAndP1P2) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  interpreter.Execute(I("PA", {1000, 2000}));
  interpreter.Execute(I("RO", {90}));
  const PageState& s = interpreter.State();
  EXPECT_EQ(s.hardClip, (Rect{0, 0, 7721, 11040}));
  // The default plotting area, seen from the turned system.
  EXPECT_EQ(s.p1, (Point{521, 437}));
  EXPECT_EQ(s.p2, (Point{7721, 10437}));
  // The pen stays where it was on the sheet.
  EXPECT_EQ(s.pen, (Point{2000, 10040}));
  interpreter.Execute(I("RO", {45}));  // not a right angle: refused
  EXPECT_EQ(interpreter.State().rotation, 90);
  EXPECT_EQ(interpreter.State().error, 3);
  // Turning back must return the pen to exactly its first coordinates, so the two conversions have
  // to be inverses.
  interpreter.Execute(I("RO"));
  EXPECT_EQ(interpreter.State().rotation, 0);
  EXPECT_EQ(interpreter.State().pen, (Point{1000, 2000}));
}

// After PS, P1 and P2 sit on the corners of the page, without the margins of the default ones. The
// line at 16000,9000 lies outside the default page, so it arrives uncut only if clipping follows
// the new size.
TEST(StandardInterpreterPage, PsSetsThePageSize) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  interpreter.Execute(I("PS", {20000, 10000}));
  EXPECT_EQ(interpreter.State().hardClip, (Rect{0, 0, 20000, 10000}));
  EXPECT_EQ(interpreter.State().p1, (Point{0, 0}));
  EXPECT_EQ(interpreter.State().p2, (Point{20000, 10000}));
  interpreter.Execute(I("PA", {15000, 9000}));
  interpreter.Execute(I("PD", {16000, 9000}));
  interpreter.Execute(I("PS"));
  EXPECT_EQ(interpreter.State().hardClip, (Rect{0, 0, 11040, 7721}));
  // The last op is still the line's end, so going back to the default size sent nothing to the
  // sink.
  EXPECT_EQ(sink.ops.back(), "L 16000,9000");
}

TEST(StandardInterpreterPage, PagesEndWhenSomethingWasDrawn) {
  // A plot start is a command kind of its own and not a named instruction, so it is set up by
  // hand.
  Command plotStart;
  plotStart.kind = Command::kPlotStart;
  struct Case {
    const char* name;
    std::vector<Command> commands;
    Ops ops;
  };
  const Case cases[] = {
      {"PG after drawing, PG again on an empty page",
       {I("PD", {10, 10}), I("PG"), I("PG"), I("PD", {20, 20})},
       {"M 0,0", "L 10,10", "page", "M 10,10", "L 20,20", "page"}},
      {"AF, AH and NR end a page too",
       {I("PD", {10, 10}), I("AF"), I("PD", {20, 20}), I("AH"), I("PD", {30, 30}), I("NR")},
       {"M 0,0", "L 10,10", "page", "M 10,10", "L 20,20", "page", "M 20,20", "L 30,30", "page"}},
      {"a new PCL plot after drawing",
       {I("PD", {10, 10}), plotStart, I("PD", {20, 20})},
       {"M 0,0", "L 10,10", "page", "M 10,10", "L 20,20", "page"}},
      {"a new PCL plot at the start", {plotStart, I("PD", {10, 10})}, {"M 0,0", "L 10,10", "page"}},
      {"nothing drawn: no page", {I("PU", {10, 10}), I("PG")}, {}},
      {"moves with no pen draw nothing", {I("SP", {0}), I("PD", {10, 10}), I("PG")}, {}},
  };
  // The last argument keeps the "page" ops. The closing one appears even without PG, provided
  // something was drawn since the last page; the pen position carries over, hence M 10,10 on the
  // second page.
  for (const Case& c : cases) EXPECT_EQ(Sent(c.commands, true, true), c.ops) << c.name;
}

// P1 100,200 and P2 3000,4000 over 10 user units put user 5,5 at 100 + 1450 = 1550 and 200 + 1900
// = 2100. The caller reads the answers from the state, since the instructions add nothing to the
// sink.
TEST(StandardInterpreterPage, OutputInstructionsDrawNothingAndStateAnswersThem) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  interpreter.Execute(I("IP", {100, 200, 3000, 4000}));
  interpreter.Execute(I("SC", {0, 10, 0, 10}));
  interpreter.Execute(I("PD", {5, 5}));
  const std::size_t sent = sink.ops.size();
  for (const char* name : {"OA", "OC", "OE", "OH", "OI", "OP", "OS", "OW", "OF", "OO", "OD"})
    interpreter.Execute(I(name));
  EXPECT_EQ(sink.ops.size(), sent);
  const PageState& s = interpreter.State();
  EXPECT_EQ(s.pen, (Point{1550, 2100}));                        // OA
  EXPECT_EQ(interpreter.Units().ToUser(s.pen), (Point{5, 5}));  // OC
  EXPECT_TRUE(s.penDown);
  EXPECT_TRUE(s.p1p2Changed);                        // OS bit 1
  EXPECT_EQ(s.hardClip, (Rect{0, 0, 11040, 7721}));  // OH
  EXPECT_EQ(s.window, s.hardClip);                   // OW
  // Status flags and the error number last until acknowledged, each by its own call.
  interpreter.AcknowledgeStatus();
  EXPECT_FALSE(interpreter.State().p1p2Changed);
  EXPECT_FALSE(interpreter.State().initialized);
  interpreter.Execute(I("ZZ"));
  EXPECT_EQ(interpreter.State().error, 1);  // OE: unknown instruction
  interpreter.AcknowledgeError();
  EXPECT_EQ(interpreter.State().error, 0);
}

}  // namespace
}  // namespace hpgl::standard
