// plotix-render on hatched areas of standard HP-GL (FT 3 and 4): an SVG
// holds one pattern per kind of hatch, referenced by each area's fill, and
// its picture, like the PDF's, shows the lines that the same file drawn line
// by line shows.
#include <QImage>

#include <cmath>
#include <numbers>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/render_tool_test_support.h"

namespace {

// A 100 x 50 mm frame in thin pen (0.1 mm, 4 units): the extents, and so
// the page, of every file below.
const std::string Frame = "IN;SP1;PW0.1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;PU;";

struct Box {
  double x0, y0, x1, y1;
};

// Hatch lines `spacing` apart at `degrees`, one `offset` across from the
// origin, cut to `box`, as pen moves.
std::string LinesIn(const Box& box, double spacing, double degrees, double offset = 0) {
  const double a = degrees * std::numbers::pi / 180;
  const double dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
  double vMin = INFINITY, vMax = -INFINITY;
  for (double x : {box.x0, box.x1})
    for (double y : {box.y0, box.y1}) {
      vMin = std::min(vMin, x * nx + y * ny - offset);
      vMax = std::max(vMax, x * nx + y * ny - offset);
    }
  std::string moves;
  for (double k = std::ceil(vMin / spacing); k * spacing <= vMax; k += 1) {
    const double px = (k * spacing + offset) * nx, py = (k * spacing + offset) * ny;
    // The part of the line p + t d inside the box.
    double t0 = -INFINITY, t1 = INFINITY;
    const auto slab = [&](double p, double d, double lo, double hi) {
      if (std::fabs(d) < 1e-12) {
        if (p < lo || p > hi) t0 = INFINITY;
        return;
      }
      const double a = (lo - p) / d, b = (hi - p) / d;
      t0 = std::max(t0, std::min(a, b));
      t1 = std::min(t1, std::max(a, b));
    };
    slab(px, dx, box.x0, box.x1);
    slab(py, dy, box.y0, box.y1);
    if (!(t0 < t1)) continue;
    char step[128];
    std::snprintf(step, sizeof step, "PU%.2f,%.2f;PD%.2f,%.2f;", px + t0 * dx, py + t0 * dy,
                  px + t1 * dx, py + t1 * dy);
    moves += step;
  }
  return moves;
}

std::string Rectangle(const Box& box) {
  char ra[96];
  std::snprintf(ra, sizeof ra, "PA%g,%g;RA%g,%g;", box.x0, box.y0, box.x1, box.y1);
  return ra;
}

// The share of the inked pixels of either picture that have no ink of the
// other within a pixel: 0 when both show the same lines.
double Unmatched(const QImage& a, const QImage& b) {
  const auto inked = [](const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           Darkness(image.pixel(x, y)) >= 96;
  };
  const auto near = [&](const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (inked(image, x + dx, y + dy)) return true;
    return false;
  };
  long ink = 0, unmatched = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (inked(a, x, y)) ink++, unmatched += !near(b, x, y);
      if (inked(b, x, y)) ink++, unmatched += !near(a, x, y);
    }
  return ink == 0 ? 1.0 : static_cast<double>(unmatched) / static_cast<double>(ink);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using RenderHatch = RenderTool;

TEST_F(RenderHatch, SvgHatchesArePatternsOfTheSpacingAngleWidthAndColourReferencedByEachArea) {
  const Box a{237, 237, 1537, 1737}, b{2037, 237, 3737, 1737};
  struct Case {
    const char* name;
    std::string setup;               // before both areas are hatched
    int patterns;                    // <pattern> elements in the file
    std::vector<std::string> turns;  // each pattern's rotate(), y growing downward
    std::string height;              // the tile: the spacing in plotter units
    std::string stroke;              // the line's colour and width
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"parallel",          "FT3,100,45;",          1, {"rotate(-45)"},                "100",
       "stroke=\"#000000\" stroke-linecap=\"butt\" stroke-width=\"4\""},
      {"cross",             "SP2;FT4,60,30;",       2, {"rotate(-30)", "rotate(-120)"}, "60",
       "stroke=\"#ff0000\" stroke-linecap=\"butt\" stroke-width=\"4\""},
      {"wide pen",          "PW0.5;FT3,250,0;",     1, {"rotate(0)"},                  "250",
       "stroke=\"#000000\" stroke-linecap=\"butt\" stroke-width=\"20\""},
      {"thinnest pen",      "PW0;FT3,100,90;",      1, {"rotate(-90)"},                "100",
       "stroke-width=\"1\" vector-effect=\"non-scaling-stroke\""},
      {"turned plot",       "RO90;FT3,100,10;",     1, {"rotate(-100)"},               "100",
       "stroke=\"#000000\" stroke-linecap=\"butt\""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder.Write("hatch.plt", Frame + c.setup + Rectangle(a) + Rectangle(b));
    ASSERT_EQ(0, Run({"--dialect", "standard", In("hatch.plt"), In("hatch.svg")})) << Errors;
    const std::string svg = ReadAll(In("hatch.svg"));
    EXPECT_EQ(Count(svg, "<pattern "), c.patterns) << svg.substr(0, 2000);
    EXPECT_EQ(Count(svg, "linearGradient"), 0);
    for (const std::string& turn : c.turns)
      EXPECT_EQ(Count(svg, turn + " translate(0,-"), 1) << turn;
    EXPECT_EQ(Count(svg, "height=\"" + c.height + "\" patternTransform"), c.patterns);
    EXPECT_EQ(Count(svg, c.stroke), c.patterns);
    // Every area is filled by a pattern of the file, once per direction.
    std::set<std::string> ids;
    const std::regex id("<pattern id=\"([^\"]+)\"");
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), id); m != std::sregex_iterator();
         ++m)
      ids.insert((*m)[1]);
    const std::regex fill("fill=\"url\\(#([^)]+)\\)\"");
    int fills = 0;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), fill); m != std::sregex_iterator();
         ++m, ++fills)
      EXPECT_TRUE(ids.count((*m)[1])) << (*m)[1];
    EXPECT_EQ(fills, 2 * static_cast<int>(c.turns.size()));
  }
}

TEST_F(RenderHatch, HatchesThatCannotBeTiledOrToldApartAreNoPatterns) {
  const Box a{237, 237, 1537, 1737};
  struct Case {
    const char* name;
    std::string setup;
    std::string shows;  // what the SVG holds instead
    int atLeast;
  };
  const std::vector<Case> cases = {
      // Closer than a plotter unit: the area is filled.
      {"finer than the page", "FT3,0.5,45;", "<path vector-effect=\"none\" fill-rule=", 1},
      // A line type runs on from each line's start: the lines stay lines.
      {"dashed", "LT2,4;FT3,100,45;", "<polyline", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder.Write("hatch.plt", Frame + c.setup + Rectangle(a));
    ASSERT_EQ(0, Run({"--dialect", "standard", In("hatch.plt"), In("hatch.svg")})) << Errors;
    const std::string svg = ReadAll(In("hatch.svg"));
    EXPECT_EQ(Count(svg, "<pattern"), 0);
    EXPECT_GE(Count(svg, c.shows), c.atLeast);
  }
}

// Each hatched area adds its fill's few hundred bytes, whatever its lines:
// 2 units apart, the 40 areas below hold some 14,000 lines.
TEST_F(RenderHatch, AnSvgGrowsByAFewHundredBytesPerHatchedArea) {
  std::string one = Frame + "FT3,2,33;", forty = one;
  for (int i = 0; i < 40; ++i) {
    const Box box{100.0 + (i % 10) * 390, 100.0 + (i / 10) * 450, 450.0 + (i % 10) * 390,
                  450.0 + (i / 10) * 450};
    if (i == 0) one += Rectangle(box);
    forty += Rectangle(box);
  }
  Folder.Write("one.plt", one);
  Folder.Write("forty.plt", forty);
  ASSERT_EQ(0, Run({"--dialect", "standard", In("one.plt"), In("one.svg")})) << Errors;
  ASSERT_EQ(0, Run({"--dialect", "standard", In("forty.plt"), In("forty.svg")})) << Errors;
  const double perArea =
      static_cast<double>(ReadAll(In("forty.svg")).size() - ReadAll(In("one.svg")).size()) / 39;
  EXPECT_LT(perArea, 400);
}

// The hatched file and the same lines drawn one by one, each as SVG and PDF
// at 10 pixels per mm: the same pixels, up to smoothing and the round ends
// of the drawn lines. The SVG is drawn by librsvg (Qt's own renderer draws
// patterns from Qt 6.7 on).
TEST_F(RenderHatch, SvgAndPdfPatternsShowTheLinesOfTheSameHatchDrawnOneByOne) {
  if (!HaveTool("rsvg-convert") || !HaveTool("pdftoppm"))
    GTEST_SKIP() << "librsvg2-bin or poppler-utils missing";
  const Box a{237, 237, 1537, 1737}, b{2037, 437, 3737, 1837};
  struct Case {
    const char* name;
    double spacing, degrees;
    bool cross;
  };
  const std::vector<Case> cases = {
      {"across", 100, 0, false},  {"upright", 80, 90, false}, {"slanted", 100, 45, false},
      {"shallow", 70, 17, false}, {"cross", 120, 30, true},
  };
  const auto draw = [&](const std::string& name, const std::string& file, const char* format) {
    Folder.Write(name + ".plt", file);
    const std::string out = In(name + format);
    EXPECT_EQ(0, Run({"--dialect", "standard", In(name + ".plt"), out})) << Errors;
    const std::string picture = In(name + "-" + (format + 1) + ".png");
    const std::string command =
        std::string(format) == ".svg"
            ? "rsvg-convert -b white -d 254 -p 254 -o " + Quote(picture) + " " + Quote(out)
            : "pdftoppm -png -r 254 -singlefile " + Quote(out) + " " +
                  Quote(In(name + "-" + (format + 1)));
    EXPECT_EQ(0, std::system(command.c_str()));
    return QImage(QString::fromStdString(picture));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char ft[64];
    std::snprintf(ft, sizeof ft, "FT%d,%g,%g;", c.cross ? 4 : 3, c.spacing, c.degrees);
    const std::string hatched = Frame + ft + Rectangle(a) + Rectangle(b);
    std::string lines = Frame, shifted = Frame;
    for (const Box& box : {a, b}) {
      lines += LinesIn(box, c.spacing, c.degrees);
      if (c.cross) lines += LinesIn(box, c.spacing, c.degrees + 90);
      // Half a spacing off: what a misplaced pattern would show.
      shifted += LinesIn(box, c.spacing, c.degrees, c.spacing / 2);
    }
    for (const char* format : {".svg", ".pdf"}) {
      SCOPED_TRACE(format);
      const QImage fromHatch = draw("hatched", hatched, format);
      const QImage fromLines = draw("lines", lines, format);
      ASSERT_FALSE(fromHatch.isNull());
      ASSERT_EQ(fromHatch.size(), fromLines.size());
      EXPECT_LT(Unmatched(fromHatch, fromLines), 0.02);
      if (!c.cross) {
        EXPECT_GT(Unmatched(fromHatch, draw("shifted", shifted, format)), 0.3);
      }
    }
  }
}

}  // namespace
