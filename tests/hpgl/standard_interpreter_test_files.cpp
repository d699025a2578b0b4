// Small files of the kinds that plotting programs and instruments write, read
// and interpreted whole: polygon edges, line types, rotation, three-point
// arcs and Bezier curves, hatching that the output cannot show apart and
// fills repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "hpgl/compact_recording.h"
#include "hpgl/fit.h"
#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::SentFrom;
using Ops = std::vector<std::string>;

struct FileCase {
  const char* name;
  std::string file;
  Ops ops;
};

// Runs each file through reader and interpreter and compares the full list of operations, order
// included. With `drawingOnly` false the colour, width and dash operations are part of the list
// too.
void ExpectFiles(const std::vector<FileCase>& cases, bool drawingOnly = true) {
  for (const FileCase& c : cases) EXPECT_EQ(SentFrom(c.file, drawingOnly), c.ops) << c.name;
}

// EP and FP read the same buffer differently: EP strokes the sides made with the pen down, FP
// closes and fills every sub-polygon whatever the pen did.
TEST(StandardFilePolygons, EdgesAreStrokedWhereThePenWasDown) {
  // The pen's state at PM1 or PM2 decides the closing side. In the first file PU comes before PM2,
  // so the side from 3000,3000 back to 1000,1000 is left out; in the second the pen is still down
  // and it is drawn. Where two sub-polygons are given, the first stays open and only the second
  // gets its closing line, to 200,0.
  ExpectFiles({
      {"an open outline kept with the pen up: two sides",
       "IN;SP1;PA1000,1000;PM0;PD;PA3000,1000,3000,3000;PU;PM2;EP;",
       {"M 1000,1000", "L 3000,1000", "L 3000,3000"}},
      {"closed with the pen down: the closing side too",
       "IN;SP1;PA1000,1000;PM0;PD;PA3000,1000,3000,3000;PM2;EP;",
       {"M 1000,1000", "L 3000,1000", "L 3000,3000", "L 1000,1000"}},
      {"FP fills the open outline closed",
       "IN;SP1;PA1000,1000;PM0;PD;PA3000,1000,3000,3000;PU;PM2;FP;",
       {"fill evenodd 1000,1000 3000,1000 3000,3000"}},
      {"PM1 with the pen up leaves its sub-polygon open",
       "IN;PA0,0;PM0;PD100,0,100,100;PU;PM1;PU200,0;PD300,0,300,100;PM2;EP;",
       {"M 0,0", "L 100,0", "L 100,100", "M 200,0", "L 300,0", "L 300,100", "L 200,0"}},
      {"a pen-up move ends a sub-polygon without a closing side",
       "IN;PA0,0;PM0;PD100,0,100,100;PU200,0;PD300,0,300,100;PM2;EP;",
       {"M 0,0", "L 100,0", "L 100,100", "M 200,0", "L 300,0", "L 300,100", "L 200,0"}},
      {"both still fill closed",
       "IN;PA0,0;PM0;PD100,0,100,100;PU200,0;PD300,0,300,100;PM2;FP;",
       {"fill evenodd 0,0 100,0 100,100 | 200,0 300,0 300,100"}},
      {"a circle in a polygon is stroked whole, whatever the pen",
       "IN;PA1000,1000;PM0;CI100,90;PM2;EP;",
       {"M 1100,1000", "L 1000,1100", "L 900,1000", "L 1000,900", "L 1100,1000"}},
      {"an arc drawn with the pen down, closed with it down",
       "IN;PA1100,1000;PM0;PD;AA1000,1000,90,45;PM2;EP;",
       {"M 1100,1000", "L 1070.711,1070.711", "L 1000,1100", "L 1100,1000"}},
      {"a wedge's edges are all stroked",
       "IN;PA1000,1000;EW100,0,90,90;",
       {"M 1000,1000", "L 1100,1000", "L 1000,1100", "L 1000,1000"}},
  });
}

// An adaptive type is stretched or shrunk so that the line ends on a full dash. For LT-3 two
// periods and a dash are 100 + 100 + 60 = 260 units on a line of 250, so each length is multiplied
// by 250 / 260: the 60 becomes 57.692. For LT-7, 100 + 70 fits the 170 exactly and nothing
// changes.
TEST(StandardFileLineTypes, UserAndHigherTypesApply) {
  // The default P1-P2 diagonal is 12322.337 units: 4 % of it is 492.893.
  const std::string line = "PD1000,0;";
  // The setup operations are listed in full because the pattern itself is what these rows check;
  // the line is sent unbroken after it.
  auto dash = [](std::string lengths) {
    return Ops{"color 0,0,0", "width 14", "dash " + lengths, "M 0,0", "L 1000,0"};
  };
  // UL lengths are shares of their sum, spread over the period. UL8,40,10,20,30 adds up to 100, so
  // 40 gives 0.4 x 492.893 = 197.157; UL2,1,1,2 adds up to 4, so each 1 gives 123.223, and a gap
  // of 0 is added to make the count even. A refused UL leaves the pattern as it was, here type 2's
  // halves of 246.447.
  ExpectFiles(
      {
          {"UL 8 defines LT 8", "UL8,40,10,20,30;LT8;" + line,
           dash("197.157,49.289,98.579,147.868")},
          {"UL lengths are proportions of the period", "UL1,2,8;LT1;" + line,
           dash("98.579,394.315")},
          {"an odd count ends on a dash", "UL2,1,1,2;LT2;" + line,
           dash("123.223,123.223,246.447,0")},
          {"LT 7 without UL", "LT7;" + line, dash("345.025,49.289,0,49.289,0,49.289")},
          {"LT 8 without UL", "LT8;" + line,
           dash("246.447,49.289,0,49.289,49.289,49.289,0,49.289")},
          {"UL -3 defines type 3", "UL-3,60,40;LT3;" + line, dash("295.736,197.157")},
          {"UL n; restores n's pattern", "UL2,10,90;UL2;LT2;" + line, dash("246.447,246.447")},
          {"UL; restores every pattern", "UL3,1,1;UL8,1,1;UL;LT3;" + line, dash("345.025,147.868")},
          {"IN restores them", "UL2,10,90;IN;LT2;" + line, dash("246.447,246.447")},
          {"a negative length, no length above 0, a type above 8 are refused",
           "UL2,-1,5;UL2,0,0;UL9,1,1;LT2;" + line, dash("246.447,246.447")},
          {"LT n,length,1: the period in millimetres", "LT2,10,1;" + line, dash("200,200")},
          {"LT 9 is refused", "LT9;" + line, dash("solid")},
      },
      false);
  // Adaptive: P1-P2 3000 x 4000, 2 % is 100 units; UL 3 as 60, 40.
  ExpectFiles({
      {"UL 3 for LT -3: the line is two periods and a dash",
       "IP0,0,3000,4000;UL3,60,40;LT-3,2;PD250,0;",
       {"M 0,0", "L 57.692,0", "M 96.154,0", "L 153.846,0", "M 192.308,0", "L 250,0"}},
      {"LT -7 starts and ends on a dash",
       "IP0,0,3000,4000;LT-7,2;PD0,170;",
       {"M 0,0", "L 0,70", "dot 0,80", "dot 0,90", "M 0,100", "L 0,170"}},
  });
}

TEST(StandardFileRotation, AnUnchangedRotationKeepsThePage) {
  // Turned by 90, a point x,y lands on the sheet at 11040 - y, x. In the third file the user point
  // 1,1 is 1000,1000 in the kept box and so 10040,1000. In the last file a real turn replaces the
  // box: were the 1000 by 1000 one kept, the line would end at 11040,1000 instead of 10603,7721.
  ExpectFiles({
      // An HP 4195A sets a screen of square units with IP, then DF and RO.
      {"IP, DF, DF, RO; and SC: the scale keeps IP's box",
       "IN;IP0,0,8250,5000;DF;DF;RO;SC0,10,0,10;PA0,0;PD10,0,10,10;",
       {"M 0,0", "L 8250,0", "L 8250,5000"}},
      {"RO 0 when unturned keeps the window",
       "IN;IW0,0,500,500;RO0;PD1000,0;",
       {"M 0,0", "L 500,0"}},
      {"RO 90 twice keeps the IP set between",
       "IN;RO90;IP0,0,1000,1000;RO90;SC0,1,0,1;PA1,1;PD0,1;",
       {"M 10040,1000", "L 10040,0"}},
      {"a real turn still sets its own P1/P2",
       "IN;IP0,0,1000,1000;RO90;SC0,1,0,1;PD1,0;",
       {"M 0,0", "L 10603,7721"}},
  });
}

TEST(StandardFileCurves, ThreePointArcs) {
  // Under CT 1 the last number is a distance: a chord over 90 degrees of a circle of radius 100
  // lies 100 x (1 - cos 45) = 29.289 from the arc at most, so a half circle takes two chords. In
  // the scaled case the circle is found in user units, radius 2 around 10,10, and only then
  // mapped, at 100 units per x and 50 per y. When the three points lie on a line there is no
  // circle, and the line stops at the end point although the intermediate point is further on.
  ExpectFiles({
      {"AT: from the pen through the top to the end, counter-clockwise",
       "IN;PA1100,1000;PD;AT1000,1100,900,1000,45;",
       {"M 1100,1000", "L 1070.711,1070.711", "L 1000,1100", "L 929.289,1070.711", "L 900,1000"}},
      {"AT: through the bottom, clockwise",
       "IN;PA1100,1000;PD;AT1000,900,900,1000,45;",
       {"M 1100,1000", "L 1070.711,929.289", "L 1000,900", "L 929.289,929.289", "L 900,1000"}},
      {"AT: the long way round when the intermediate point lies there",
       "IN;PA1100,1000;PD;AT900,1000,1000,1100,90;",
       {"M 1100,1000", "L 1000,900", "L 900,1000", "L 1000,1100"}},
      {"RT: both points relative to the pen",
       "IN;PA1100,1000;PD;RT-100,100,-200,0,45;",
       {"M 1100,1000", "L 1070.711,1070.711", "L 1000,1100", "L 929.289,1070.711", "L 900,1000"}},
      {"with the pen up the pen moves to the end",
       "IN;PA1100,1000;AT1000,1100,900,1000;PD900,900;",
       {"M 900,1000", "L 900,900"}},
      {"the end at the pen: the circle on the diameter to the intermediate point",
       "IN;PA1000,1000;PD;AT1200,1000,1000,1000,90;",
       {"M 1000,1000", "L 1100,900", "L 1200,1000", "L 1100,1100", "L 1000,1000"}},
      {"three points on a line: the line to the end",
       "IN;PA1000,1000;PD;AT1500,1000,1300,1000;",
       {"M 1000,1000", "L 1300,1000"}},
      {"the intermediate point at the end: the line to the end",
       "IN;PA1000,1000;PD;AT1300,1100,1300,1100;",
       {"M 1000,1000", "L 1300,1100"}},
      {"user units: an arc of SC's units, ellipse under anisotropic scaling",
       "IN;IP0,0,2000,1000;SC0,20,0,20;PA12,10;PD;AT10,12,8,10,90;",
       {"M 1200,500", "L 1000,600", "L 800,500"}},
      {"in a polygon: into the buffer",
       "IN;PA1100,1000;PM0;PD;AT1000,1100,900,1000,90;PM2;FP;",
       {"fill evenodd 1100,1000 1000,1100 900,1000"}},
      {"CT 1: the chord parameter is the arc's greatest distance from its chords",
       "IN;CT1;PA1100,1000;PD;AT1000,1100,900,1000,29.2894;",
       {"M 1100,1000", "L 1000,1100", "L 900,1000"}},
      {"CT 1 for AA as well",
       "IN;CT1;PA1100,1000;PD;AA1000,1000,180,29.2894;",
       {"M 1100,1000", "L 1000,1100", "L 900,1000"}},
      {"CT; is degrees again",
       "IN;CT1;CT;PA1100,1000;PD;AA1000,1000,180,90;",
       {"M 1100,1000", "L 1000,1100", "L 900,1000"}},
  });
  // Without a chord parameter an arc keeps 5 degrees under CT 1: 72 chords.
  EXPECT_EQ(SentFrom("IN;CT1;PA1000,1000;CI100;").size(), 73u);
  // AT needs four numbers. With two it must draw nothing, leave error 2 in the state and keep the
  // pen where it was.
  PageState state;
  SentFrom("IN;PA1000,1000;PD;AT1100,1000;", true, &state);
  EXPECT_EQ(state.error, 2);
  EXPECT_EQ(state.pen, (Point{1000, 1000}));
}

TEST(StandardFileCurves, BezierCurves) {
  ExpectFiles({
      {"control points on a line: one line",
       "IN;PA1000,1000;PD;BZ1100,1000,1200,1000,1300,1000;",
       {"M 1000,1000", "L 1300,1000"}},
      {"BR: each curve relative to its own start",
       "IN;PA1000,1000;PD;BR100,0,200,0,300,0,0,100,0,200,0,300;",
       {"M 1000,1000", "L 1300,1000", "L 1300,1300"}},
      {"with the pen up the pen moves to the end",
       "IN;PA1000,1000;BZ1000,2000,2000,2000,2000,1000;PD2000,0;",
       {"M 2000,1000", "L 2000,0"}},
      {"an incomplete set at the end is not drawn",
       "IN;PA1000,1000;PD;BZ1100,1000,1200,1000,1300,1000,5,5;",
       {"M 1000,1000", "L 1300,1000"}},
      {"in a polygon: into the buffer",
       "IN;PA1000,1000;PM0;PD;BZ1100,1000,1200,1000,1300,1000;PD1300,1300;PM2;FP;",
       {"fill evenodd 1000,1000 1300,1000 1300,1300"}},
  });
  // A curve that turns through a right angle: chords between points on the
  // curve, each turning from the last by no more than the chord angle, the
  // last point the end itself.
  const Point p0{1000, 1000}, p1{1000, 2000}, p2{1500, 2500}, p3{3000, 2500};
  // This part feeds the interpreter commands directly, without a reader, so the control points
  // reach it as the same doubles the test computes with.
  RecordingSink sink;
  Interpreter interpreter(sink);
  auto execute = [&](const char* name, std::vector<double> n) {
    Command c;
    c.name = name;
    c.numbers = std::move(n);
    interpreter.Execute(c);
  };
  execute("PA", {p0.x, p0.y});
  execute("PD", {});
  execute("BZ", {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y});
  interpreter.Finish();
  // The cubic in its Bernstein form, worked out apart from the interpreter so that the test does
  // not lean on the code it checks.
  auto curve = [&](double t) {
    const double u = 1 - t;
    return Point{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                 u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
  };
  std::vector<Point> points;
  for (const std::string& op : sink.ops) {
    double x = 0, y = 0;
    // Only lines match the pattern; moves and setup operations give fewer than two numbers and are
    // skipped. The start p0 is therefore not among the points.
    if (std::sscanf(op.c_str(), "L %lf,%lf", &x, &y) == 2) points.push_back({x, y});
  }
  ASSERT_GE(points.size(), 18u);  // at least as fine as a quarter circle's chords
  ASSERT_LE(points.size(), 64u);
  EXPECT_EQ(points.back(), p3);
  double t = 0;
  for (const Point& p : points) {
    // Each point lies on the curve, further along than the last.
    double best = 2, distance = 1e9;
    // The search starts at the last point's parameter, so it looks only forward. The curve's speed
    // is at most 3 x 1500 = 4500, so two samples lie no more than 4500 / 65536, about 0.07, apart,
    // and the nearest one is well within the 0.1 allowed below.
    for (double s = t; s <= 1; s += 1.0 / 65536) {
      const Point q = curve(s);
      const double d = std::hypot(q.x - p.x, q.y - p.y);
      if (d < distance) distance = d, best = s;
    }
    EXPECT_LT(distance, 0.1) << p.x << "," << p.y;
    // A repeated point, or one behind the last, would find its best sample at the start of the
    // search and fail here.
    EXPECT_GT(best, t);
    t = best;
  }
  Point last = p0;
  // The tangent at the start, straight up, so the first chord's turn is measured as well. The
  // directions run from 90 degrees down to 0, which keeps them clear of the jump of atan2 at 180
  // degrees.
  double lastDirection = std::atan2(p1.y - p0.y, p1.x - p0.x);
  for (const Point& p : points) {
    const double direction = std::atan2(p.y - last.y, p.x - last.x);
    EXPECT_LE(std::fabs(direction - lastDirection) * 180 / std::numbers::pi, 5.0 + 1e-9);
    lastDirection = direction;
    last = p;
  }
}

namespace fills {

// What a sink of the given resolution receives for a file.
Ops SentAt(double resolution, const std::string& file) {
  // Built here and not through SentFrom because the sink's resolution has to be set before
  // anything is interpreted: it decides whether hatching arrives as lines or as a fill.
  RecordingSink sink;
  sink.resolution = resolution;
  Interpreter interpreter(sink);
  Reader reader([&](const Command& c) { interpreter.Execute(c); });
  reader.Feed({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  reader.Finish();
  interpreter.Finish();
  // The page mark at the end is dropped so that the cases need not list it. One in the middle of
  // the file stays, as the case with PG expects.
  if (!sink.ops.empty() && sink.ops.back() == "page") sink.ops.pop_back();
  Ops ops;
  for (const std::string& op : sink.ops)
    if (!test_support::IsSetup(op)) ops.push_back(op);
  return ops;
}

// The limit is inclusive: a spacing of 50 gives lines at resolution 49 and a fill at 50.
// Cross-hatching is two sets of lines, each decided alone, so it can send the same fill twice.
TEST(StandardFileFills, HatchingCloserThanTheOutputShowsIsFilled) {
  struct Case {
    const char* name;
    double resolution;
    std::string file;
    Ops ops;
  };
  // In the RO 90 case the lines at y = 0 and 40 land on the sheet at x = 11040 and 11000. In the
  // dashed case the first dash of LT2, 246.447 units, is longer than both 100-unit lines together,
  // so they arrive whole.
  const Case cases[] = {
      {"lines further apart than the resolution are drawn",
       49,
       "IN;FT3,50,0;RA100,100;",
       {"M 0,0", "L 100,0", "M 0,50", "L 100,50"}},
      {"lines as close as the resolution fill the area",
       50,
       "IN;FT3,50,0;RA100,100;",
       {"fill evenodd 0,0 100,0 100,100 0,100"}},
      {"cross-hatching: each direction decides alone",
       50,
       "IN;FT4,50,0;RA100,100;",
       {"fill evenodd 0,0 100,0 100,100 0,100", "fill evenodd 0,0 100,0 100,100 0,100"}},
      {"the default spacing, 1 % of the P1-P2 diagonal (123 units)",
       124,
       "IN;FT3;PA1000,1000;RA1200,1200;",
       {"fill evenodd 1000,1000 1200,1000 1200,1200 1000,1200"}},
      {"a polygon's hatching",
       100,
       "IN;PM0;PD100,0,0,100;PM2;FT3,1,45;FP;",
       {"fill evenodd 0,0 100,0 0,100"}},
      // Turned, the lines still run at the angle to the turned x axis
      // through the turned origin, which lies at the sheet's (11040, 0).
      {"RO 90: lines along the turned x axis",
       0,
       "IN;RO90;FT3,40,0;PA0,0;RA100,50;",
       {"M 11040,0", "L 11040,100", "M 11000,0", "L 11000,100"}},
      // Patterned lines are broken up here and never filled.
      {"dashed hatching is drawn line by line",
       1000,
       "IN;LT2;FT3,50,0;RA100,60;",
       {"M 0,0", "L 100,0", "M 0,50", "L 100,50"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SentAt(c.resolution, c.file), c.ops) << c.name;
}

TEST(StandardFileFills, TheOutputsResolutionIsTakenInItsOwnUnits) {
  // A bitmap at one pixel per 10 plotter units: hatching 5 units apart
  // fills, 20 apart draws lines (x = 220, 240: the left edge belongs to the
  // outside), mapped onto the pixels.
  RecordingSink pixels;
  pixels.resolution = 1;
  // The scale of 0.1 and the offset of 100 turn the y axis over: the plotter's 0,0 becomes 0,100,
  // and x = 240 becomes 24.
  TransformSink fitted(pixels, Placement{0.1, 0, 100});
  Interpreter interpreter(fitted);
  Reader reader([&](const Command& c) { interpreter.Execute(c); });
  const std::string file = "IN;FT3,5,0;RA100,100;FT3,20,90;PA200,0;RA240,100;";
  reader.Feed({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  interpreter.Finish();
  Ops ops;
  for (const std::string& op : pixels.ops)
    if (!test_support::IsSetup(op) && op != "page") ops.push_back(op);
  EXPECT_EQ(ops, (Ops{"fill evenodd 0,100 10,100 10,90 0,90", "M 24,100", "L 24,90", "M 22,100",
                      "L 22,90"}));
  // One pixel at 0.1 pixels per unit is 1 / 0.1 = 10 plotter units. That is the figure the
  // spacings of 5 and 20 are measured against.
  EXPECT_DOUBLE_EQ(fitted.Resolution(), 10);
}

// The file is interpreted once, before any output is known, and replayed at two resolutions. Each
// replay has to match a direct run at that resolution, so the recording must not settle early for
// lines or for a fill. The turned sheet and the 30-degree angle make the lines run along neither
// axis.
TEST(StandardFileFills, ARecordingKeepsHatchingForTheOutputToDecide) {
  CompactRecording recording(1 << 20);
  Interpreter interpreter(recording);
  Reader reader([&](const Command& c) { interpreter.Execute(c); });
  const std::string file = "IN;RO90;FT4,40,30;PA0,0;RA100,50;";
  reader.Feed({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  interpreter.Finish();
  for (const double resolution : {0.0, 40.0}) {
    RecordingSink replayed;
    replayed.resolution = resolution;
    recording.Replay(replayed);
    RecordingSink direct;
    direct.resolution = resolution;
    Interpreter again(direct);
    Reader rereader([&](const Command& c) { again.Execute(c); });
    rereader.Feed({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    again.Finish();
    EXPECT_EQ(replayed.ops, direct.ops) << resolution;
    // Matching lists alone would also pass if both made the same wrong choice, so the fills are
    // counted. The spacing of 40 meets the resolution of 40, which gives one fill for each of the
    // two directions; resolution 0 gives none.
    EXPECT_EQ(std::count_if(replayed.ops.begin(), replayed.ops.end(),
                            [](const std::string& op) { return op.rfind("fill", 0) == 0; }),
              resolution > 0 ? 2 : 0);
  }
}

// A second fill may be left out only if it would change nothing on the page. Anything drawn since,
// another pen, fill rule, buffer or window, or a new page makes it count again.
TEST(StandardFileFills, ARepeatedFillSendsItOnce) {
  const std::string polygon = "IN;PM0;PD100,0,100,100,0,100;PM2;";
  const std::string fill = "fill evenodd 0,0 100,0 100,100 0,100";
  const std::string other = "fill evenodd 0,0 100,0 100,100";
  struct Case {
    const char* name;
    std::string file;
    Ops ops;
  };
  // Pen changes are filtered from the list, so the case with SP2 shows two equal fills in a row
  // although the colour operation lies between them. With the window the outline itself changes,
  // cut to 50 by 50.
  const Case cases[] = {
      {"FP three times: one fill", polygon + "FP;FP;FP;", {fill}},
      {"a line drawn between: filled again over it",
       polygon + "FP;PU0,0;PD50,50;PU;FP;",
       {fill, "M 0,0", "L 50,50", fill}},
      {"another pen between", polygon + "FP;SP2;FP;", {fill, fill}},
      {"another rule", polygon + "FP;FP1;", {fill, "fill nonzero 0,0 100,0 100,100 0,100"}},
      {"another buffer", polygon + "FP;PU0,0;PM0;PD100,0,100,100;PM2;FP;", {fill, other}},
      {"a new page", polygon + "FP;PG;FP;", {fill, "page", fill}},
      {"a window that cuts it",
       polygon + "FP;IW0,0,50,50;FP;",
       {fill, "fill evenodd 0,50 0,0 50,0 50,50"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fills::SentAt(0, c.file), c.ops) << c.name;
}

}  // namespace fills

}  // namespace
}  // namespace hpgl::standard
