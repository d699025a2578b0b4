// A drawing in plotter units placed on an output: fitted with its aspect
// kept, or at real size in millimetres, and every operation carried over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hpgl/fit.h"
#include "hpgl/recording_sink.h"

namespace {

using hpgl::Bounds;
using hpgl::Placement;
using hpgl::Point;
using hpgl::RecordingSink;

struct FitCase {
  std::string label;
  Bounds drawing;
  double width, height, margin;
  // Where the box's lower-left and upper-right corners land.
  std::string lowerLeft, upperRight;
};

TEST(FitInto, TheBoxFillsTheOutputLessTheMarginWithItsAspectKeptAndCentred) {
  const std::vector<FitCase> cases = {
      {"wide box in a square", {0, 0, 1000, 500}, 500, 500, 0.02, "10,370", "490,130"},
      {"tall box away from the origin",
       {100, 100, 200, 400},
       500,
       500,
       0,
       "166.667,500",
       "333.333,0"},
      {"square box in a wide output", {0, 0, 100, 100}, 400, 200, 0.05, "110,190", "290,10"},
      {"a horizontal line fits by its width", {0, 0, 100, 0}, 200, 100, 0, "0,50", "200,50"},
      {"a vertical line fits by its height", {7, -50, 7, 50}, 100, 200, 0, "50,200", "50,0"},
      {"a single dot stays at one unit per unit, centred",
       {5, 5, 5, 5},
       100,
       100,
       0.02,
       "50,50",
       "50,50"},
      {"negative coordinates", {-2000, -1000, 0, 0}, 500, 500, 0, "0,375", "500,125"},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Placement placement = hpgl::FitInto(c.drawing, c.width, c.height, c.margin);
    EXPECT_EQ(c.lowerLeft, RecordingSink::At(placement.Map({c.drawing.x1, c.drawing.y1})));
    EXPECT_EQ(c.upperRight, RecordingSink::At(placement.Map({c.drawing.x2, c.drawing.y2})));
  }
}

TEST(AtRealSize, OneUnitIsAQuarterOfATenthOfAMillimetreFromTheLowerLeftCorner) {
  const Bounds box{1000, 2000, 5000, 4000};  // 100 x 50 mm
  const Placement placement = hpgl::AtRealSize(box);
  EXPECT_EQ("0,50", RecordingSink::At(placement.Map({1000, 2000})));
  EXPECT_EQ("100,0", RecordingSink::At(placement.Map({5000, 4000})));
  EXPECT_EQ("40,25", RecordingSink::At(placement.Map({2600, 3000})));
}

TEST(TransformSink, CarriesEveryOperationOverInTheOutputsUnits) {
  RecordingSink output;
  hpgl::TransformSink sink(output, Placement{2, 10, 100});
  sink.SetPenColor({1, 2, 3});
  sink.SetPenWidth(14);
  hpgl::Dash pattern;
  pattern.kind = hpgl::Dash::kPattern;
  pattern.lengths = {2, 1.5};
  sink.SetDash(pattern);
  sink.SetDash(hpgl::Dash{});
  sink.MoveTo({1, 2});
  sink.LineTo({3, 4});
  const std::vector<Point> line = {{5, 5}, {6, 7}};
  sink.Polyline(line);
  sink.Dot({0, 0});
  const std::vector<std::vector<Point>> rings = {{{0, 0}, {10, 0}, {10, 10}},
                                                 {{1, 1}, {2, 1}, {2, 2}}};
  sink.FillPolygon(rings, hpgl::FillRule::kNonZero);
  hpgl::TextStyle style;
  style.height = 10;
  style.cellWidth = 6;
  style.runX = 0;
  style.runY = 1;  // upward on the plotter's page
  style.slant = 0.25;
  style.hAlign = hpgl::HAlign::kCenter;
  style.vAlign = hpgl::VAlign::kMiddle;
  sink.Text({5, 5}, "RES BW", style);
  sink.EndPage();
  EXPECT_EQ(
      "color 1,2,3\n"
      "width 28\n"
      "dash 4,3\n"
      "dash solid\n"
      "M 12,96\n"
      "L 16,92\n"
      "L 20,90\n"
      "L 22,86\n"
      "dot 10,100\n"
      "fill nonzero 10,100 30,100 30,80 | 12,98 14,98 14,96\n"
      "text 20,90 'RES BW' h=20 w=12 run=0,-1 slant=0.25 center middle\n"
      "page",
      output.Joined());
}

// A hatch goes on whole, mapped, to an output that draws hatches itself
// (a vector picture's pattern), unless its lines are closer than the
// output can show; to any other output as the lines, mapped.
TEST(TransformSink, HandsAHatchOnWholeOnlyToAnOutputThatDrawsHatches) {
  const std::vector<std::vector<Point>> square = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  struct Case {
    const char* name;
    bool whole;
    double resolution;  // the output's
    std::string first;  // the first operation the output gets
    std::size_t count;  // of operations
  };
  // The drawing is scaled 2 times, y turned over, moved by (10, 100); the
  // hatch is 1 apart at 30 degrees through (1, 1).
  // clang-format off
  const std::vector<Case> cases = {
      {"whole",                        true,  1,
       "hatch evenodd 10,100 30,100 30,80 10,80 spacing=2 angle=-30 anchor=12,98", 1},
      {"closer than the output shows", true,  2, "fill evenodd 10,100 30,100 30,80 10,80", 1},
      // 14 lines, from the one five apart below the anchor's, meeting the
      // bottom edge at (9.268, 0).
      {"as lines",                     false, 1, "M 28.536,100", 28},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink output;
    output.wholeHatches = c.whole;
    output.resolution = c.resolution;
    hpgl::TransformSink sink(output, Placement{2, 10, 100});
    sink.HatchPolygon(square, hpgl::FillRule::kEvenOdd, {1, 30, {1, 1}});
    ASSERT_EQ(output.ops.size(), c.count) << output.Joined();
    EXPECT_EQ(output.ops[0], c.first);
  }
}

}  // namespace
