// Arcs and shapes, polygons and fills, and inputs that must stay bounded.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::Case;
using test_support::ExpectCases;
using test_support::I;
using test_support::Sent;
using Ops = std::vector<std::string>;

TEST(StandardInterpreterArcs, CirclesAndArcsAreChords) {
  ExpectCases({
      {"CI with a 30 degree chord: twelve chords from angle 0, pen up or not",
       {I("PA", {1000, 1000}), I("CI", {100, 30}), I("PD", {1000, 1050})},
       {"M 1100,1000", "L 1086.603,1050", "L 1050,1086.603", "L 1000,1100", "L 950,1086.603",
        "L 913.397,1050", "L 900,1000", "L 913.397,950", "L 950,913.397", "L 1000,900",
        "L 1050,913.397", "L 1086.603,950", "L 1100,1000",
        // the pen came back to the centre
        "M 1000,1000", "L 1000,1050"}},
      {"a negative radius starts at 180 degrees",
       {I("PA", {1000, 1000}), I("CI", {-100, 90})},
       {"M 900,1000", "L 1000,900", "L 1100,1000", "L 1000,1100", "L 900,1000"}},
      {"anisotropic scaling draws an ellipse",
       {I("IP", {0, 0, 2000, 1000}), I("SC", {0, 20, 0, 20}), I("PA", {10, 10}), I("CI", {2, 90})},
       {"M 1200,500", "L 1000,600", "L 800,500", "L 1000,400", "L 1200,500"}},
      {"AA from the pen about an absolute centre",
       {I("PA", {100, 0}), I("PD"), I("AA", {0, 0, 90, 30}), I("PR", {0, -10})},
       {"M 100,0", "L 86.603,50", "L 50,86.603", "L 0,100", "L 0,90"}},
      {"AR about a relative centre, clockwise",
       {I("PA", {1100, 1000}), I("PD"), I("AR", {-100, 0, -90, 45})},
       {"M 1100,1000", "L 1070.711,929.289", "L 1000,900"}},
      {"AA with the pen up moves to the arc's end",
       {I("AA", {0, 100, 180}), I("PD", {0, 300})},
       {"M 0,200", "L 0,300"}},
      {"a chord angle below half a degree is half a degree",
       {I("PA", {5000, 5000}), I("PD"), I("AA", {5000, 4000, 1, 0.01})},
       {"M 5000,5000", "L 4991.273,4999.962", "L 4982.548,4999.848"}},
  });
  // The default chord angle: 72 chords of 5 degrees.
  const Ops circle = Sent({I("PA", {1000, 1000}), I("CI", {100})});
  ASSERT_EQ(circle.size(), 73u);
  EXPECT_EQ(circle[18], "L 1000,1100");
  EXPECT_EQ(circle[1], "L 1099.619,1008.716");
}

TEST(StandardInterpreterShapes, WedgesAndRectangles) {
  ExpectCases({
      {"WG fills a wedge",
       {I("PA", {1000, 1000}), I("WG", {100, 0, 90, 45})},
       {"fill evenodd 1000,1000 1100,1000 1070.711,1070.711 1000,1100"}},
      {"EW draws its edges and leaves the pen",
       {I("PA", {1000, 1000}), I("EW", {100, 90, 90, 90}), I("PD", {1000, 900})},
       {"M 1000,1000", "L 1000,1100", "L 900,1000", "L 1000,1000", "L 1000,900"}},
      {"a whole-turn wedge is a disc",
       {I("PA", {1000, 1000}), I("WG", {100, 0, 360, 90})},
       {"fill evenodd 1100,1000 1000,1100 900,1000 1000,900"}},
      {"RA and RR fill rectangles",
       {I("PA", {100, 100}), I("RA", {300, 200}), I("RR", {-50, -50})},
       {"fill evenodd 100,100 300,100 300,200 100,200",
        "fill evenodd 100,100 50,100 50,50 100,50"}},
      {"EA and ER draw their edges",
       {I("PA", {100, 100}), I("EA", {300, 200})},
       {"M 100,100", "L 300,100", "L 300,200", "L 100,200", "L 100,100"}},
      {"XT and YT draw ticks of TL's lengths",
       {I("PA", {1000, 1000}), I("TL", {1, 0}), I("XT"), I("YT")},
       {"M 1000,1000", "L 1000,1072", "M 1000,1000", "L 1100,1000"}},
      {"shading mixes the pen's colour with white",
       {I("SP", {2}), I("FT", {10, 25}), I("RA", {10, 10})},
       {"fill evenodd 0,0 10,0 10,10 0,10"}},
  });
  EXPECT_EQ(Sent({I("SP", {5}), I("FT", {10, 25}), I("RA", {10, 10})}, false)[0],
            "color 191,191,255");
}

TEST(StandardInterpreterPolygons, BufferFillsAndEdges) {
  // Two squares turning the same way, the inner one a hole only by the
  // even-odd rule.
  const std::vector<Command> squares{
      I("PA", {0, 0}), I("PM", {0}),        I("PD", {400, 0, 400, 400, 0, 400}),
      I("PM", {1}),    I("PU", {100, 100}), I("PD", {300, 100, 300, 300, 100, 300}),
      I("PM", {2})};
  auto with = [&](std::vector<Command> more) {
    std::vector<Command> all = squares;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  ExpectCases({
      {"nothing is drawn while the polygon is built", squares, {}},
      {"FP: even-odd",
       with({I("FP")}),
       {"fill evenodd 0,0 400,0 400,400 0,400 | 100,100 300,100 300,300 100,300"}},
      {"FP1: non-zero",
       with({I("FP", {1})}),
       {"fill nonzero 0,0 400,0 400,400 0,400 | 100,100 300,100 300,300 100,300"}},
      {"FT 3 hatches inside by even-odd",
       with({I("FT", {3, 150, 0}), I("FP")}),
       // y = 300 runs along the hole's top edge: by the half-open rule the
       // edge belongs to the part above it, so the line crosses the hole.
       {"M 0,0", "L 400,0", "M 0,150", "L 100,150", "M 300,150", "L 400,150", "M 0,300",
        "L 400,300"}},
      {"FT 3 hatches inside by non-zero",
       with({I("FT", {3, 150, 0}), I("FP", {1})}),
       {"M 0,0", "L 400,0", "M 0,150", "L 400,150", "M 0,300", "L 400,300"}},
      {"EP draws the pen-down edges and the closing ones",
       with({I("EP")}),
       {"M 0,0", "L 400,0", "L 400,400", "L 0,400", "L 0,0", "M 100,100", "L 300,100", "L 300,300",
        "L 100,300", "L 100,100"}},
  });
  ExpectCases({
      // An edge that a hatch line runs along belongs to one side only: the
      // bottom edge gets its line, the left edge (at the turned v = 0 top)
      // does not.
      {"FT 4 cross-hatches",
       {I("FT", {4, 100, 0}), I("RA", {250, 250})},
       {"M 0,0", "L 250,0", "M 0,100", "L 250,100", "M 0,200", "L 250,200", "M 200,0", "L 200,250",
        "M 100,0", "L 100,250"}},
      {"FT 3 at 45 degrees",
       {I("FT", {3, 50, 45}), I("RA", {100, 100})},
       {"M 70.711,0", "L 100,29.289", "M 0,0", "L 100,100", "M 0,70.711", "L 29.289,100"}},
      {"the first pen-up move sets where the sub-polygon begins",
       {I("PA", {500, 500}), I("PM", {0}), I("PU", {0, 0}), I("PD", {100, 0, 100, 100}),
        I("PM", {2}), I("EP"), I("FP")},
       {"M 0,0", "L 100,0", "L 100,100", "L 0,0", "fill evenodd 0,0 100,0 100,100"}},
      {"a later pen-up move begins another sub-polygon, with no edge to it",
       {I("PM", {0}), I("PD", {400, 0, 400, 400, 0, 400, 0, 0}), I("PU", {100, 100}),
        I("PD", {300, 100, 300, 300, 100, 300, 100, 100}), I("PM", {2}), I("EP"), I("FP", {1})},
       {"M 0,0", "L 400,0", "L 400,400", "L 0,400", "L 0,0", "M 100,100", "L 300,100", "L 300,300",
        "L 100,300", "L 100,100",
        "fill nonzero 0,0 400,0 400,400 0,400 0,0 | 100,100 300,100 300,300 100,300 100,100"}},
      {"CI in polygon mode is a sub-polygon of its own",
       {I("PA", {1000, 1000}), I("PM", {0}), I("CI", {100, 90}), I("PM", {2}), I("FP")},
       {"fill evenodd 1100,1000 1000,1100 900,1000 1000,900 1100,1000"}},
      {"shapes are refused inside polygon mode",
       {I("PM", {0}), I("RA", {100, 100}), I("WG", {10, 0, 90}), I("PM", {2}), I("FP")},
       {}},
  });
}

TEST(StandardInterpreterBounded, HugeInputsDoBoundedWork) {
  // A polygon of 100000 points keeps its first kMaxPolygonPoints.
  std::vector<double> zigzag;
  for (int i = 0; i < 100000; ++i) {
    zigzag.push_back(i % 1000);
    zigzag.push_back(i % 2 ? 500 : 0);
  }
  RecordingSink sink;
  Interpreter interpreter(sink);
  interpreter.Execute(I("PM", {0}));
  interpreter.Execute(I("PD", zigzag));
  interpreter.Execute(I("PM", {2}));
  EXPECT_EQ(interpreter.State().error, 3);
  interpreter.Execute(I("FP"));
  ASSERT_EQ(sink.ops.size(), 3u);  // colour, width, the fill
  EXPECT_EQ(std::count(sink.ops[2].begin(), sink.ops[2].end(), ' '),
            1 + static_cast<long>(kMaxPolygonPoints));

  // A huge circle with a tiny chord: at most 720 chords.
  EXPECT_LE(Sent({I("PA", {5000, 3000}), I("CI", {1e12, 1e-9})}).size(), 721u);
  // Hatching with almost no spacing: at most 4096 lines each way.
  const Ops hatch = Sent({I("FT", {4, 1e-9, 30}), I("RA", {10000, 7000})});
  EXPECT_LE(hatch.size(), 2 * 2 * 4096u);
  EXPECT_GT(hatch.size(), 2 * 4000u);
  // Numbers that are not finite are refused; huge ones are held in range.
  EXPECT_EQ(Sent({I("PD", {NAN, 10}), I("PD", {INFINITY, 5})}), Ops{});
  EXPECT_EQ(Sent({I("PD", {1e300, 0})}), (Ops{"M 0,0", "L 11040,0"}));
  // A scale that overflows is no scale.
  EXPECT_EQ(Sent({I("SC", {0, 1e-320, 0, 1e-320}), I("PD", {5, 5})}), (Ops{"M 0,0", "L 5,5"}));
}

}  // namespace
}  // namespace hpgl::standard
