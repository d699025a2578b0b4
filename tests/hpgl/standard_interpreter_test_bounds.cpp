// The bounds of a drawing, measured by BoundsSink from what the standard
// interpreter sends.
#include <gtest/gtest.h>

#include "hpgl/bounds_sink.h"
#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::I;
using test_support::Lb;

BoundsSink Measure(const std::vector<Command>& commands) {
  BoundsSink sink;
  Interpreter interpreter(sink);
  for (const Command& c : commands) interpreter.Execute(c);
  interpreter.Finish();
  return sink;
}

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
    ASSERT_EQ(sink.Whole().has_value(), c.whole.has_value()) << c.name;
    if (!c.whole) continue;
    EXPECT_NEAR(sink.Whole()->x1, c.whole->x1, 1e-9) << c.name;
    EXPECT_NEAR(sink.Whole()->y1, c.whole->y1, 1e-9) << c.name;
    EXPECT_NEAR(sink.Whole()->x2, c.whole->x2, 1e-9) << c.name;
    EXPECT_NEAR(sink.Whole()->y2, c.whole->y2, 1e-9) << c.name;
  }
}

TEST(BoundsSink, EachPageHasItsOwnBox) {
  const BoundsSink sink = Measure(
      {I("PD", {10, 10}), I("PG"), I("PU", {100, 100}), I("PD", {200, 300}), I("PG"), I("PG")});
  const auto pages = sink.Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], (Bounds{0, 0, 10, 10}));
  EXPECT_EQ(pages[1], (Bounds{100, 100, 200, 300}));
  EXPECT_EQ(sink.Whole(), (Bounds{0, 0, 200, 300}));
}

}  // namespace
}  // namespace hpgl::standard
