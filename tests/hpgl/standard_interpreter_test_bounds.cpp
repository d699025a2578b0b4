// The bounds of a drawing, measured by BoundsSink from what the standard
// interpreter sends.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "hpgl/bounds_sink.h"
#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::I;
using test_support::Lb;

// Finish runs before the sink is returned, so the boxes are read from a completed drawing. The
// interpreter refers to the local sink and must not be used beyond this function.
BoundsSink Measure(const std::vector<Command>& commands) {
  BoundsSink sink;
  Interpreter interpreter(sink);
  for (const Command& c : commands) interpreter.Execute(c);
  interpreter.Finish();
  return sink;
}

// The centred label is the same 225 by 108 box moved by half its size: 1000 - 112.5 = 887.5 and
// 1000 - 54 = 946. Running up, the 225 go along y and the height lies to the left, so x goes from
// 1000 - 108 = 892 to 1000.
TEST(BoundsSink, BoxesWhatWasDrawnPerPageAndWhole) {
  struct Case {
    const char* name;
    std::vector<Command> commands;
    std::optional<Bounds> whole;
  };
  const Case cases[] = {
      {"nothing drawn", {I("PU", {100, 100}), Lb("")}, std::nullopt},
      {"a line", {I("PA", {100, 200}), I("PD", {300, 400})}, Bounds{100, 200, 300, 400}},
      {"moves without the pen count for nothing",
       {I("PA", {5000, 5000}), I("PD", {5010, 5000}), I("PU", {0, 0})},
       Bounds{5000, 5000, 5010, 5000}},
      {"only the clipped part",
       {I("IW", {0, 0, 50, 50}), I("PD", {100, 100})},
       Bounds{0, 0, 50, 50}},
      {"a fill", {I("PA", {10, 20}), I("RA", {30, 60})}, Bounds{10, 20, 30, 60}},
      // Two cells of 112.5, 108 high.
      {"a label from its anchor",
       {I("PA", {1000, 1000}), Lb("AB")},
       Bounds{1000, 1000, 1225, 1108}},
      {"a centred label",
       {I("PA", {1000, 1000}), I("LO", {5}), Lb("AB")},
       Bounds{887.5, 946, 1112.5, 1054}},
      {"a label running up",
       {I("PA", {1000, 1000}), I("DI", {0, 1}), Lb("AB")},
       Bounds{892, 1000, 1000, 1225}},
  };
  for (const Case& c : cases) {
    const BoundsSink sink = Measure(c.commands);
    // Presence has to agree before the values are read: going on with an empty box would
    // dereference an empty optional.
    ASSERT_EQ(sink.Whole().has_value(), c.whole.has_value()) << c.name;
    if (!c.whole) continue;
    EXPECT_NEAR(sink.Whole()->x1, c.whole->x1, 1e-9) << c.name;
    EXPECT_NEAR(sink.Whole()->y1, c.whole->y1, 1e-9) << c.name;
    EXPECT_NEAR(sink.Whole()->x2, c.whole->x2, 1e-9) << c.name;
    EXPECT_NEAR(sink.Whole()->y2, c.whole->y2, 1e-9) << c.name;
  }
}

// The second page begins with a pen-up move, so its box starts at 100,100 and not where the pen
// was. The last two PG add no box because nothing is drawn on those pages.
TEST(BoundsSink, EachPageHasItsOwnBox) {
  const BoundsSink sink = Measure(
      {I("PD", {10, 10}), I("PG"), I("PU", {100, 100}), I("PD", {200, 300}), I("PG"), I("PG")});
  const auto pages = sink.Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], (Bounds{0, 0, 10, 10}));
  EXPECT_EQ(pages[1], (Bounds{100, 100, 200, 300}));
  EXPECT_EQ(sink.Whole(), (Bounds{0, 0, 200, 300}));
}

// A polyline is measured as the lines it draws one by one, points that are
// no number or infinite left out as a line to them is.
TEST(BoundsSink, APolylineIsMeasuredAsItsLines) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Point from;
    std::vector<Point> points;
  };
  // The zigzag turns back in both axes, so its box of -4..10 by -9..8 comes from inner points as
  // well as the start and cannot be had from the two ends.
  const Case cases[] = {
      {"one point", {1, 2}, {{5, -3}}},
      {"a zigzag", {0, 0}, {{10, 5}, {-4, 8}, {7, -9}, {3, 3}}},
      {"from a pen that is no number", {nan, 0}, {{2, 2}, {4, 1}}},
      {"through points that are no number or infinite", {1, 1}, {{inf, 2}, {3, nan}, {-2, 5}}},
      {"only points that are no number", {nan, nan}, {{nan, 1}, {inf, -inf}}},
      {"no point", {1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoundsSink lines, polyline;
    // The first page gives the whole drawing a box already, while the page after EndPage has none.
    // Each case so tests both growing a box and starting one.
    for (BoundsSink* sink : {&lines, &polyline}) {
      sink->MoveTo({100, 100});
      sink->LineTo({101, 99});  // a box to grow
      sink->EndPage();
      sink->MoveTo(c.from);
    }
    for (const Point& p : c.points) lines.LineTo(p);
    polyline.Polyline(c.points);
    EXPECT_EQ(lines.Whole(), polyline.Whole());
    EXPECT_EQ(lines.Pages(), polyline.Pages());
    // The pen stands where the lines left it.
    lines.LineTo({50, 50});
    polyline.LineTo({50, 50});
    // With no points the pen must still be at 1,1, so the new page's box is 1,1 to 50,50 in both
    // sinks.
    EXPECT_EQ(lines.Pages(), polyline.Pages());
  }
}

}  // namespace
}  // namespace hpgl::standard
