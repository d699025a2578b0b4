// Fine drawing on bitmaps: fractional lines with widths and dashes, filled
// rings by their rule, and labels sized, turned, slanted and anchored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"
#include "tests/ink.h"

namespace {

int Darkness(TColor c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 255 - std::min({r, g, b});
}

class FineCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    FBitmap.SetWidth(240);
    FBitmap.SetHeight(200);
  }
  TCanvas* Canvas() { return FBitmap.Canvas(); }
  Ink Inked() const {
    return FindInk(FBitmap.Width(), FBitmap.Height(),
                   [&](int x, int y) { return Darkness(FBitmap.Pixel(x, y)); });
  }
  bool InkedAt(int x, int y) const { return Darkness(FBitmap.Pixel(x, y)) >= 128; }
  void Label(TPointF at, const std::string& text, const TTextLayout& layout) {
    Canvas()->TextOutF(at, text, layout);
  }
  TBitmap FBitmap;
};

TEST_F(FineCanvas, LinesKeepTheirWidthAndAtLeastOnePixel) {
  struct Case {
    double width;
    int rows;  // inked rows across a horizontal line
  };
  for (const Case& c : {Case{0, 1}, Case{0.3, 1}, Case{1, 1}, Case{6, 6}, Case{11, 11}}) {
    SCOPED_TRACE(c.width);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Canvas()->Pen()->FineWidth = c.width;
    const TPointF line[] = {{20, 50.5}, {200, 50.5}};
    Canvas()->PolylineF(line);
    int rows = 0;
    for (int y = 0; y < 200; ++y) rows += InkedAt(110, y) ? 1 : 0;
    EXPECT_NEAR(rows, c.rows, 1);
    EXPECT_TRUE(InkedAt(110, 50));
  }
}

// How far (x, y) lies from the polyline: the least distance to a segment.
double DistanceToPolyline(double x, double y, const std::vector<TPointF>& line) {
  double least = std::hypot(x - line[0].X, y - line[0].Y);
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double dx = line[i].X - line[i - 1].X, dy = line[i].Y - line[i - 1].Y;
    const double squared = dx * dx + dy * dy;
    double t = squared > 0 ? ((x - line[i - 1].X) * dx + (y - line[i - 1].Y) * dy) / squared : 0;
    t = std::clamp(t, 0.0, 1.0);
    least = std::min(least, std::hypot(x - line[i - 1].X - t * dx, y - line[i - 1].Y - t * dy));
  }
  return least;
}

// The part of the polyline from `from` to `to` along it.
std::vector<TPointF> PartOf(const std::vector<TPointF>& line, double from, double to) {
  std::vector<TPointF> part;
  double walked = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const TPointF a = line[i - 1], b = line[i];
    const double length = std::hypot(b.X - a.X, b.Y - a.Y);
    const auto at = [&](double s) {
      const double t = std::clamp((s - walked) / length, 0.0, 1.0);
      return TPointF{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
    };
    if (walked + length >= from && walked <= to) {
      if (part.empty()) part.push_back(at(from));
      part.push_back(at(std::min(to, walked + length)));
    }
    walked += length;
  }
  return part;
}

// Each pixel against the distance of its centre from the pen's path: inked
// within half the width, blank beyond it; those whose centre is a hair from
// the edge may go either way. `pieces`: the path, or each of its dashes.
::testing::AssertionResult InkedWithinHalfTheWidth(
    const TBitmap& bitmap, double width, const std::vector<std::vector<TPointF>>& pieces) {
  int wrong = 0;
  std::string first;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      double distance = 1e9;
      for (const auto& piece : pieces) {
        distance = std::min(distance, DistanceToPolyline(x + 0.5, y + 0.5, piece));
      }
      distance -= width / 2;
      const bool inked = Darkness(bitmap.Pixel(x, y)) >= 128;
      if (std::abs(distance) < 0.01 || inked == (distance < 0)) continue;
      if (wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                (inked ? "inked" : "blank") + ", " + std::to_string(distance) + " from the edge";
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels wrong, first " << first;
}

TEST_F(FineCanvas, AWideDashedPenInksWhatLiesWithinHalfItsWidthOfADash) {
  struct Case {
    const char* name;
    double width;
    std::vector<double> lengths;  // on, off, ...; an odd count runs twice
    std::vector<TPointF> line;
  };
  const std::vector<Case> cases = {
      {"dashes along a slant", 3, {14, 6}, {{12.3, 20.6}, {220.1, 170.2}}},
      {"dots", 4, {0, 9}, {{20, 100.5}, {220, 100.5}}},
      {"dashes across corners", 5, {17, 7}, {{20, 20}, {120, 24.5}, {40, 110}, {200, 180}}},
      {"an odd count", 2.5, {11}, {{30, 150}, {210, 40}}},
      {"begun far before the bitmap", 3.5, {10, 5, 2, 5}, {{-9000.2, 60.5}, {230, 60.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FBitmap.Canvas()->Brush()->Color = clWhite;
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Canvas()->Pen()->Color = clBlack;
    Canvas()->Pen()->FineWidth = c.width;
    Canvas()->Pen()->DashLengths = c.lengths;
    Canvas()->PolylineF(c.line);
    std::vector<double> pattern = c.lengths;
    if (pattern.size() % 2 != 0) pattern.insert(pattern.end(), c.lengths.begin(), c.lengths.end());
    double total = 0;
    for (std::size_t i = 1; i < c.line.size(); ++i) {
      total += std::hypot(c.line[i].X - c.line[i - 1].X, c.line[i].Y - c.line[i - 1].Y);
    }
    std::vector<std::vector<TPointF>> dashes;
    for (double s = 0; s < total;) {
      for (std::size_t k = 0; k < pattern.size(); k += 2) {
        std::vector<TPointF> dash = PartOf(c.line, s, std::min(s + pattern[k], total));
        const bool near = std::any_of(dash.begin(), dash.end(), [](const TPointF& p) {
          return p.X > -20 && p.X < 260 && p.Y > -20 && p.Y < 220;
        });
        if (s < total && near) dashes.push_back(std::move(dash));
        s += pattern[k] + pattern[k + 1];
      }
    }
    EXPECT_TRUE(InkedWithinHalfTheWidth(FBitmap, c.width, dashes));
  }
  Canvas()->Pen()->DashLengths.clear();
}

TEST_F(FineCanvas, AWidePenInksWhatLiesWithinHalfItsWidthOfTheLine) {
  struct Case {
    const char* name;
    double width;
    std::vector<TPointF> line;
  };
  // A trace as an oscilloscope sends it: a step of a pixel or two a point,
  // up and down by more than the pen is wide.
  std::vector<TPointF> trace;
  for (int i = 0; i <= 120; ++i) {
    trace.push_back({10 + 1.6 * i, 100 + 60 * std::sin(i / 9.0) + ((i * 7919) % 13 - 6) * 1.4});
  }
  const std::vector<Case> cases = {
      {"horizontal", 3, {{20, 50.3}, {200, 50.3}}},
      {"vertical, ends on pixel centres", 4, {{60.5, 20.5}, {60.5, 170.5}}},
      {"slanted", 2.8, {{15.2, 180.7}, {220.9, 17.4}}},
      {"sharp turns", 9, {{20, 30}, {200, 60}, {30, 90}, {210, 160}}},
      {"trace of short steps", 2.3, trace},
      {"ends far beyond the bitmap", 5, {{-1e5, -2e4}, {1e5, 3e4}}},
      {"one point", 7, {{100.25, 100.75}}},
      {"one point repeated", 2, {{30, 30}, {30, 30}, {30, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FBitmap.Canvas()->Brush()->Color = clWhite;
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Canvas()->Pen()->Color = clBlack;
    Canvas()->Pen()->FineWidth = c.width;
    Canvas()->PolylineF(c.line);
    EXPECT_TRUE(InkedWithinHalfTheWidth(FBitmap, c.width, {c.line}));
  }
}

TEST_F(FineCanvas, DashesRepeatTheirLengths) {
  Canvas()->Pen()->FineWidth = 2;
  Canvas()->Pen()->DashLengths = {10, 10};
  const TPointF line[] = {{20, 50.5}, {140, 50.5}};
  Canvas()->PolylineF(line);
  const std::vector<std::pair<int, int>> runs = Inked().ColumnRuns();
  ASSERT_EQ(runs.size(), 6u);  // 120 units of a 20-unit period
  for (std::size_t i = 1; i < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].first - runs[i - 1].first, 20, 1) << i;
  }
  // A round cap adds half the pen's width at each end of a dash.
  EXPECT_NEAR(runs[1].second - runs[1].first + 1, 12, 1.5);
}

// One-pixel pens dash pixel by pixel: each dash covers its length and its
// end pixel, the pattern goes on round corners, a zero length is a dot, and
// an odd count of lengths swaps on and off the second time round.
TEST_F(FineCanvas, ThinDashesRepeatTheirLengthsPixelByPixel) {
  struct Case {
    const char* title;
    std::vector<double> lengths;
    std::vector<TPointF> line;
    std::vector<std::pair<int, int>> runs;  // along row 50, or column 30 for the corner
  };
  const Case cases[] = {
      {"dashes", {10, 10}, {{20, 50.5}, {80, 50.5}}, {{20, 30}, {40, 50}, {60, 70}}},
      {"dots", {0, 6}, {{20, 50.5}, {40, 50.5}}, {{20, 20}, {26, 26}, {32, 32}, {38, 38}}},
      {"odd_count", {4}, {{20, 50.5}, {40, 50.5}}, {{20, 24}, {28, 32}, {36, 40}}},
      // 7.5 units along the row, then down: the dash begun on the row ends
      // 2.5 units down the column, and the next begins 10 units later.
      {"corner", {10, 10}, {{23, 50.5}, {30.5, 50.5}, {30.5, 90}}, {{50, 53}, {63, 73}, {83, 90}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Canvas()->Pen()->FineWidth = 0.5;
    Canvas()->Pen()->DashLengths = c.lengths;
    Canvas()->PolylineF(c.line);
    std::vector<std::pair<int, int>> runs;
    const bool column = std::string(c.title) == "corner";
    for (int i = 0; i < 240; ++i) {
      if (column && i >= 200) break;
      if (!(column ? InkedAt(30, i) : InkedAt(i, 50))) continue;
      if (!runs.empty() && runs.back().second == i - 1) {
        runs.back().second = i;
      } else {
        runs.push_back({i, i});
      }
    }
    EXPECT_EQ(runs, c.runs);
  }
}

TEST_F(FineCanvas, OneOrSamePointsMakeADotAsWideAsThePen) {
  Canvas()->Pen()->FineWidth = 8;
  const TPointF dot[] = {{60, 60}, {60, 60}};
  Canvas()->PolylineF(dot);
  const Ink ink = Inked();
  EXPECT_NEAR(ink.Width(), 8, 1.5);
  EXPECT_NEAR(ink.Height(), 8, 1.5);
  EXPECT_NEAR(ink.CentreX(), 59.5, 1);
}

TEST_F(FineCanvas, FillRulesDecideWhatNestedRingsCover) {
  struct Case {
    TFillRule rule;
    bool hole;  // the inner ring's area is left white
  };
  // Both rings run the same way round: non-zero fills the inner one too.
  const std::vector<std::vector<TPointF>> rings = {
      {{10, 10}, {110, 10}, {110, 110}, {10, 110}},
      {{40, 40}, {80, 40}, {80, 80}, {40, 80}},
  };
  for (const Case& c : {Case{TFillRule::EvenOdd, true}, Case{TFillRule::NonZero, false}}) {
    SCOPED_TRACE(c.hole);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Canvas()->Pen()->Color = clRed;
    Canvas()->PolygonF(rings, c.rule);
    EXPECT_EQ(FBitmap.Pixel(20, 20), clRed);
    EXPECT_EQ(FBitmap.Pixel(60, 60), c.hole ? clWhite : clRed);
    EXPECT_EQ(FBitmap.Pixel(150, 60), clWhite);
  }
}

// A ring of thousands of edges that run over each other on every row (a
// polygon crossing itself all over) is filled alike to the same area drawn
// once: a square or a bow tie gone round `turns` times, so that the rule
// decides by the count whether it is covered.
TEST_F(FineCanvas, ARingOfThousandsOfCrossingEdgesFillsWhatItsRuleCovers) {
  const std::vector<TPointF> square = {{10.3, 20.2}, {150.6, 20.2}, {150.6, 170.7}, {10.3, 170.7}};
  const std::vector<TPointF> bowTie = {{10.3, 20.2}, {150.6, 170.7}, {150.6, 20.2}, {10.3, 170.7}};
  struct Case {
    const char* name;
    const std::vector<TPointF>& shape;
    int turns;      // the ring goes round the shape this often
    bool reversed;  // and then as often the other way
    TFillRule rule;
    bool covered;  // as the shape drawn once, or white
  };
  const std::vector<Case> cases = {
      {"odd, even-odd", square, 1201, false, TFillRule::EvenOdd, true},
      {"even, even-odd", square, 1200, false, TFillRule::EvenOdd, false},
      {"even, non-zero", square, 1200, false, TFillRule::NonZero, true},
      {"both ways, non-zero", square, 600, true, TFillRule::NonZero, false},
      {"bow tie, odd, even-odd", bowTie, 1201, false, TFillRule::EvenOdd, true},
      {"bow tie, even, non-zero", bowTie, 1200, false, TFillRule::NonZero, true},
  };
  TBitmap once;
  once.SetWidth(240);
  once.SetHeight(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TPointF> ring;
    for (int i = 0; i < c.turns; ++i) ring.insert(ring.end(), c.shape.begin(), c.shape.end());
    if (c.reversed) ring.insert(ring.end(), ring.rbegin(), ring.rend());
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Canvas()->Pen()->Color = clRed;
    Canvas()->PolygonF(std::vector<std::vector<TPointF>>{ring}, c.rule);
    once.Canvas()->FillRect({0, 0, 240, 200});
    once.Canvas()->Pen()->Color = clRed;
    once.Canvas()->PolygonF(std::vector<std::vector<TPointF>>{c.shape}, c.rule);
    int differ = 0, red = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 240; ++x) {
        const TColor expected = c.covered ? once.Pixel(x, y) : clWhite;
        differ += FBitmap.Pixel(x, y) != expected;
        red += FBitmap.Pixel(x, y) == clRed;
      }
    // A slanted edge's pixels may go either way where it passes within a
    // rounding step of their centres.
    EXPECT_LE(differ, &c.shape == &bowTie ? 8 : 0);
    EXPECT_GT(red, c.covered ? 10000 : -1);
  }
}

TEST_F(FineCanvas, FineDrawingLeavesThePenPositionFontAndBrushAlone) {
  Canvas()->MoveTo(7, 9);
  Canvas()->Font()->Size = 11;
  Canvas()->Brush()->Color = clLime;
  const TPointF line[] = {{20, 20}, {80, 90}};
  Canvas()->PolylineF(line);
  Canvas()->TextOutF({30, 60}, "AB", {12});
  EXPECT_EQ(Canvas()->PenPos, (TPoint{7, 9}));
  EXPECT_EQ(Canvas()->Font()->Size, 11);
  EXPECT_EQ(Canvas()->Brush()->Color, clLime);
  EXPECT_EQ(Canvas()->Pen()->Width, 1);
}

// --- Labels -------------------------------------------------------------------

TEST_F(FineCanvas, ACapitalIsAsHighAsTheLayoutSaysAndStandsOnTheBaseline) {
  for (double height : {8.0, 20.0, 47.5}) {
    SCOPED_TRACE(height);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Label({20, 150}, "HEH", {height});
    const Ink ink = Inked();
    EXPECT_NEAR(ink.Height(), height, 1.5);
    EXPECT_NEAR(ink.Bottom + 1, 150, 1);
    EXPECT_GE(ink.Left, 20);
  }
}

TEST_F(FineCanvas, EveryCharacterAdvancesByTheCell) {
  for (double cell : {12.0, 30.0}) {
    SCOPED_TRACE(cell);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    TTextLayout layout{20};
    layout.CellWidth = cell;
    Label({10, 100}, "I    I", layout);
    const std::vector<std::pair<int, int>> runs = Inked().ColumnRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1].first - runs[0].first, 5 * cell, 1.5);
  }
}

TEST_F(FineCanvas, ALabelRunsAlongItsDirection) {
  struct Case {
    double runX, runY;
    double axis;  // degrees, y downward
  };
  for (const Case& c :
       {Case{1, 0, 0}, Case{0, -1, 90}, Case{-1, 0, 0}, Case{2, -2, -45}, Case{3, 1, 18.43}}) {
    SCOPED_TRACE(std::to_string(c.runX) + "," + std::to_string(c.runY));
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    TTextLayout layout{10};
    layout.RunX = c.runX;
    layout.RunY = c.runY;
    Label({120, 100}, "HHHHHHHH", layout);
    const Ink ink = Inked();
    ASSERT_FALSE(ink.Empty());
    double axis = ink.AxisDegrees();
    if (c.axis == 90 && axis < 0) axis += 180;
    EXPECT_NEAR(axis, c.axis, 3);
    // The text lies ahead of the anchor, along the run.
    const double ahead = (ink.CentreX() - 120) * c.runX + (ink.CentreY() - 100) * c.runY;
    EXPECT_GT(ahead, 0);
  }
}

TEST_F(FineCanvas, TheAnchorFallsOnTheChosenPointOfTheFirstLinesBox) {
  // Four cells of 20 and a height of 20, anchored at (120, 100): the box's
  // left edge and baseline by the alignment.
  struct Case {
    TTextLayout::THAlign h;
    TTextLayout::TVAlign v;
    double left, baseline;
  };
  using L = TTextLayout;
  const Case cases[] = {
      {L::Left, L::Bottom, 120, 100},  {L::Left, L::Middle, 120, 110},
      {L::Left, L::Top, 120, 120},     {L::Center, L::Bottom, 80, 100},
      {L::Center, L::Middle, 80, 110}, {L::Center, L::Top, 80, 120},
      {L::Right, L::Bottom, 40, 100},  {L::Right, L::Middle, 40, 110},
      {L::Right, L::Top, 40, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + "/" + std::to_string(c.v));
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    TTextLayout layout{20, 20};
    layout.HAlign = c.h;
    layout.VAlign = c.v;
    Label({120, 100}, "HHHH", layout);
    const Ink ink = Inked();
    // A glyph sits inside its cell, a few pixels from each side.
    EXPECT_GE(ink.Left, c.left);
    EXPECT_LE(ink.Left, c.left + 5);
    EXPECT_LE(ink.Right, c.left + 80);
    EXPECT_GE(ink.Right, c.left + 75);
    EXPECT_NEAR(ink.Bottom + 1, c.baseline, 1);
    EXPECT_NEAR(ink.Top, c.baseline - 20, 1.5);
  }
}

// The label face has no kana: a label with some still draws them, in its
// cell, from another font.
TEST_F(FineCanvas, CharactersTheLabelFaceLacksAreStillDrawn) {
  TTextLayout layout{20};
  layout.CellWidth = 30;
  Label({10, 100}, "H\xe3\x81\x82", layout);  // "H" and hiragana A
  const Ink ink = Inked();
  bool inSecondCell = false;
  for (const InkPixel& p : ink.Pixels) inSecondCell = inSecondCell || (p.X >= 42 && p.X < 70);
  EXPECT_TRUE(inSecondCell);
  EXPECT_LT(ink.Right, 75);
}

TEST_F(FineCanvas, SlantLeansTheCharactersForward) {
  for (double slant : {0.0, 0.5, -0.5}) {
    SCOPED_TRACE(slant);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    TTextLayout layout{40};
    layout.Slant = slant;
    Label({100, 120}, "I", layout);
    const Ink ink = Inked();
    int topX = 0, bottomX = 0, top = 0, bottom = 0;
    for (const InkPixel& p : ink.Pixels) {
      if (p.Y <= ink.Top + 3) topX += p.X, ++top;
      if (p.Y >= ink.Bottom - 3) bottomX += p.X, ++bottom;
    }
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom, 0);
    const double lean = static_cast<double>(topX) / top - static_cast<double>(bottomX) / bottom;
    EXPECT_NEAR(lean, slant * (ink.Height() - 7), 2.5);
  }
}

// --- Faces a drawing chose ------------------------------------------------------

TTextLayout Proportional(TTextLayout::TFamily family, double height) {
  TTextLayout layout{height};
  layout.Family = family;
  layout.Proportional = true;
  return layout;
}

// In a proportional face a narrow letter takes less room than a wide one;
// in the plotter's face every letter takes its cell.
TEST_F(FineCanvas, AProportionalFaceAdvancesByEachCharactersWidth) {
  struct Case {
    const char* name;
    TTextLayout layout;
    double least, most;  // the ink of "MMMMM" over that of "iiiii"
  };
  TTextLayout plotter{20};
  plotter.CellWidth = 20;
  const Case cases[] = {
      {"sans", Proportional(TTextLayout::Sans, 20), 2.5, 6},
      {"serif", Proportional(TTextLayout::Serif, 20), 2.5, 6},
      {"the plotter's face", plotter, 0.9, 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Label({10, 50}, "iiiii", c.layout);
    const Ink narrow = Inked();
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Label({10, 50}, "MMMMM", c.layout);
    const Ink wide = Inked();
    const double ratio = static_cast<double>(wide.Width()) / narrow.Width();
    EXPECT_GE(ratio, c.least);
    EXPECT_LE(ratio, c.most);
  }
}

// Centred and right-aligned labels land where the face's own advances put
// them: "HIIIH" (upright strokes with even side bearings) in Liberation Sans
// at capitals 20 high is about 65 pixels, five cells of the plotter's face
// would be 107.
TEST_F(FineCanvas, AProportionalLabelIsAlignedByItsOwnWidth) {
  struct Case {
    TTextLayout::THAlign h;
    double inkCentre;  // where the ink's middle falls, the anchor at 120
  };
  const Case cases[] = {
      {TTextLayout::Left, 120 + 32.5}, {TTextLayout::Center, 120}, {TTextLayout::Right, 120 - 32.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    TTextLayout layout = Proportional(TTextLayout::Sans, 20);
    layout.HAlign = c.h;
    Label({120, 100}, "HIIIH", layout);
    const Ink ink = Inked();
    EXPECT_NEAR((ink.Left + ink.Right + 1) / 2.0, c.inkCentre, 4);
    EXPECT_NEAR(ink.Width(), 62, 5);
    EXPECT_NEAR(ink.Bottom + 1, 100, 1);
  }
}

// A proportional face's natural width is a cell of 0.75 em (em: the height
// over 0.7); a wider cell widens every character as much.
TEST_F(FineCanvas, ACellWiderThanTheFacesWidensAProportionalLabel) {
  const double em = 20 / 0.7;
  struct Case {
    double cell;
    double factor;  // of the natural width
  };
  FBitmap.Canvas()->FillRect({0, 0, 240, 200});
  Label({10, 100}, "HIH", Proportional(TTextLayout::Sans, 20));
  const int natural = Inked().Width();
  for (const Case& c : {Case{0.75 * em, 1}, Case{1.5 * em, 2}, Case{0.375 * em, 0.5}}) {
    SCOPED_TRACE(c.cell);
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    TTextLayout layout = Proportional(TTextLayout::Sans, 20);
    layout.CellWidth = c.cell;
    Label({10, 100}, "HIH", layout);
    const Ink ink = Inked();
    EXPECT_NEAR(ink.Width(), natural * c.factor, 2.5);
    EXPECT_NEAR(ink.Height(), 20, 1.5);  // the height stays
  }
}

// Serifs widen a proportional face's I; italic leans it; bold thickens it.
TEST_F(FineCanvas, TheFamilyPostureAndWeightShowInTheInk) {
  struct Drawn {
    int width = 0, pixels = 0;
    double lean = 0;  // the top's middle right of the bottom's
  };
  auto draw = [&](TTextLayout layout) {
    FBitmap.Canvas()->FillRect({0, 0, 240, 200});
    Label({100, 150}, "I", layout);
    const Ink ink = Inked();
    Drawn d;
    d.width = ink.Width();
    d.pixels = static_cast<int>(ink.Pixels.size());
    int topX = 0, bottomX = 0, top = 0, bottom = 0;
    for (const InkPixel& p : ink.Pixels) {
      if (p.Y <= ink.Top + 3) topX += p.X, ++top;
      if (p.Y >= ink.Bottom - 3) bottomX += p.X, ++bottom;
    }
    if (top > 0 && bottom > 0)
      d.lean = static_cast<double>(topX) / top - static_cast<double>(bottomX) / bottom;
    return d;
  };
  for (const TTextLayout::TFamily family : {TTextLayout::Sans, TTextLayout::Serif}) {
    for (const bool proportional : {true, false}) {
      SCOPED_TRACE(std::to_string(family) + (proportional ? " proportional" : " fixed"));
      TTextLayout layout{60};
      layout.CellWidth = 60;
      layout.Family = family;
      layout.Proportional = proportional;
      const Drawn upright = draw(layout);
      layout.Italic = true;
      const Drawn italic = draw(layout);
      layout.Italic = false;
      layout.Bold = true;
      const Drawn bold = draw(layout);
      EXPECT_LT(std::abs(upright.lean), 2);
      EXPECT_GT(italic.lean, 6);
      EXPECT_GT(bold.pixels, upright.pixels * 5 / 4);
      // A monospaced face's I has bars to fill its cell, serif or not.
      if (proportional && family == TTextLayout::Serif) {
        EXPECT_GT(upright.width, 15);  // serifs
      }
      if (proportional && family == TTextLayout::Sans) {
        EXPECT_LT(upright.width, 15);  // a stroke
      }
    }
  }
}

}  // namespace
