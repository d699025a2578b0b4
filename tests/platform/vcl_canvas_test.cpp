// Drawing on bitmaps: lines, pen styles and widths, text, fills, copies.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/vcl/bitmap_impl.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/qt_bridge.h"

namespace {

using Pixel = std::pair<int, int>;

// Draws through a TCanvas and reads the bitmap back pixel by pixel, comparing exact sets where the
// result is fixed and ranges where it depends on a font. The fixture gives each test a new 40 by
// 30 bitmap, and its helpers turn that into sets of coordinates, so that stray ink fails a
// comparison as missing ink does. Tests that turn on size, lifetime or a fresh start make bitmaps
// of their own. Line tests rely on the pen position: MoveTo sets the start, and LineTo draws from
// there and leaves the pen at its end.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FBitmap.SetWidth(40);
    FBitmap.SetHeight(30);
  }
  TCanvas* Canvas() { return FBitmap.Canvas(); }
  // Every pixel that is not white.
  std::set<Pixel> Drawn() const {
    std::set<Pixel> result;
    for (int y = 0; y < FBitmap.Height(); ++y) {
      for (int x = 0; x < FBitmap.Width(); ++x) {
        if (FBitmap.Pixel(x, y) != clWhite) result.insert({x, y});
      }
    }
    return result;
  }
  // Matches the colour exactly: a blend of two colours is in Drawn but in neither colour's set,
  // which is how the text tests find pixels in between.
  std::set<Pixel> OfColour(TColor colour) const {
    std::set<Pixel> result;
    for (int y = 0; y < FBitmap.Height(); ++y) {
      for (int x = 0; x < FBitmap.Width(); ++x) {
        if (FBitmap.Pixel(x, y) == colour) result.insert({x, y});
      }
    }
    return result;
  }
  TBitmap FBitmap;
};

TEST(Bitmap, IsWhiteWhenCreatedAndWhereEnlarged) {
  TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  bitmap.SetWidth(3);
  bitmap.SetHeight(2);
  EXPECT_EQ(bitmap.Pixel(2, 1), clWhite);
  bitmap.Canvas()->Pen()->Color = clRed;
  bitmap.Canvas()->MoveTo(0, 0);
  bitmap.Canvas()->LineTo(3, 0);  // the whole top row
  bitmap.SetWidth(5);
  bitmap.SetHeight(4);
  EXPECT_EQ(bitmap.Pixel(2, 0), clRed);    // kept
  EXPECT_EQ(bitmap.Pixel(4, 0), clWhite);  // new
  EXPECT_EQ(bitmap.Pixel(0, 3), clWhite);  // new
  // Shrinking must keep what still fits, so the red corner survives a third change of size.
  bitmap.SetWidth(1);
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(bitmap.Pixel(0, 0), clRed);
}

// Bitmaps of a picture's size take their pixels from memory kept for them
// (platform/vcl/pixel_memory.h): a bitmap made after another was drawn on and
// freed is white all over, and one enlarged keeps its pixels. Each case draws
// red over the whole of a first bitmap, frees it, then makes the second.
TEST(Bitmap, LargeBitmapsAreWhiteWhenCreatedAfterOthersWereFreed) {
  struct Case {
    const char* Name;
    int FirstWidth, FirstHeight;
    int Width, Height;
  };
  const std::vector<Case> cases = {
      {"the same size", 1600, 1133, 1600, 1133},
      {"smaller than the one before", 1600, 1600, 1200, 900},
      {"larger than the one before", 1200, 900, 1700, 1300},
      {"a small one after a large one", 1600, 1133, 40, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      // The inner scope frees this bitmap before the second is made; with both alive, the second
      // could not be given the first one's memory.
      TBitmap first;
      first.SetWidth(c.FirstWidth);
      first.SetHeight(c.FirstHeight);
      first.Canvas()->Brush()->Color = clRed;
      first.Canvas()->FillRect({0, 0, c.FirstWidth, c.FirstHeight});
      // Shows that the fill reached the last pixel. Were the old memory still white, the check on
      // the second bitmap would prove nothing.
      ASSERT_EQ(first.Pixel(c.FirstWidth - 1, c.FirstHeight - 1), clRed);
    }
    TBitmap second;
    second.SetWidth(c.Width);
    second.SetHeight(c.Height);
    // Counted rather than expected one by one: the largest case has 1700 * 1300 = 2,210,000
    // pixels, and a failure should give one message.
    int notWhite = 0;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) notWhite += second.Pixel(x, y) != clWhite;
    }
    EXPECT_EQ(notWhite, 0);
  }
}

TEST(Bitmap, LargeBitmapKeepsItsPixelsWhereEnlargedAndCopiesOutliveIt) {
  // Declared outside the block so that it outlives the bitmap it is assigned from.
  TBitmap copy;
  {
    TBitmap bitmap;
    bitmap.SetWidth(1600);
    bitmap.SetHeight(1000);
    bitmap.Canvas()->Brush()->Color = clBlue;
    // Only the last 10 by 10 pixels are blue, in the corner where a wrong row length or a short
    // copy would show. Height and width then grow in two steps, and the corner has to survive
    // both.
    bitmap.Canvas()->FillRect({1590, 990, 1600, 1000});
    bitmap.SetHeight(1400);
    bitmap.SetWidth(1700);
    EXPECT_EQ(bitmap.Pixel(1599, 999), clBlue);   // kept
    EXPECT_EQ(bitmap.Pixel(1600, 999), clWhite);  // new
    EXPECT_EQ(bitmap.Pixel(1599, 1399), clWhite);
    copy.Assign(&bitmap);
  }
  // Has the freed bitmap's size and is painted red all over, so a copy that still pointed at the
  // old pixels would read red below.
  TBitmap later;  // may take the freed bitmap's memory
  later.SetWidth(1700);
  later.SetHeight(1400);
  later.Canvas()->Brush()->Color = clRed;
  later.Canvas()->FillRect({0, 0, 1700, 1400});
  EXPECT_EQ(copy.Pixel(1599, 999), clBlue);
  EXPECT_EQ(copy.Pixel(0, 0), clWhite);
}

// --- Lines ------------------------------------------------------------------

struct LineCase {
  const char* title;
  TPoint from, to;
  std::vector<Pixel> pixels;  // exactly these are drawn
};

// The lists fix the rounding as well as the missing end. In "shallow", y rises by a half each
// step: 0, 0.5, 1, 1.5 become 0, 1, 1, 2, a tie going to the larger coordinate.
const LineCase kLineCases[] = {
    {"right", {2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
    {"left", {6, 5}, {2, 5}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
    {"down", {3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
    {"up", {3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
    {"diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"anti_diagonal", {4, 0}, {0, 4}, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
    {"shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
    {"zero_length", {7, 7}, {7, 7}, {}},
    {"clipped_left", {-3, 2}, {2, 2}, {{0, 2}, {1, 2}}},
    {"outside", {-5, -5}, {-1, -1}, {}},
    {"ends_at_the_edge", {37, 29}, {40, 29}, {{37, 29}, {38, 29}, {39, 29}}},
};

class LineTest : public CanvasTest, public ::testing::WithParamInterface<LineCase> {};

// The pen must stand at the requested end even when the line was clipped, lay wholly outside or
// had no length.
TEST_P(LineTest, DrawsOnePixelPerStepWithoutTheEnd) {
  const LineCase& c = GetParam();
  Canvas()->MoveTo(c.from.X, c.from.Y);
  Canvas()->LineTo(c.to.X, c.to.Y);
  EXPECT_EQ(Drawn(), std::set<Pixel>(c.pixels.begin(), c.pixels.end()));
  EXPECT_EQ(Canvas()->PenPos, c.to);
}

// The title becomes part of the test's name, so titles have to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, LineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The corner (5, 1) is left out by the first line as its end and set by the second as its start;
// the last end, (5, 4), stays blank.
TEST_F(CanvasTest, ConnectedLinesJoinWithoutGaps) {
  Canvas()->MoveTo(1, 1);
  Canvas()->LineTo(5, 1);
  Canvas()->LineTo(5, 4);
  EXPECT_EQ(Drawn(), (std::set<Pixel>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}}));
}

// The first line has nine steps, 0 to 8, and ends on a set pixel. A pattern carried over would
// leave (20, 0) blank, so the second line shows that each one starts its dots anew.
TEST_F(CanvasTest, DottedOnePixelPenSetsEveryOtherPixel) {
  Canvas()->Pen()->Style = psDot;
  Canvas()->MoveTo(0, 5);
  Canvas()->LineTo(9, 5);
  Canvas()->MoveTo(20, 0);
  Canvas()->LineTo(20, 7);
  EXPECT_EQ(Drawn(), (std::set<Pixel>{{0, 5}, {2, 5}, {4, 5}, {6, 5}, {8, 5},  //
                                      {20, 0}, {20, 2}, {20, 4}, {20, 6}}));
}

TEST_F(CanvasTest, ClearPenDrawsNothingButMoves) {
  Canvas()->Pen()->Style = psClear;
  Canvas()->LineTo(10, 10);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(Canvas()->PenPos, (TPoint{10, 10}));
}

TEST_F(CanvasTest, WidePenIsSolidAndAsThickAsItsWidth) {
  Canvas()->Pen()->Width = 5;
  Canvas()->Pen()->Style = psDot;  // wide pens ignore the style
  Canvas()->MoveTo(10, 15);
  Canvas()->LineTo(30, 15);
  // Up to and including 30: unlike a one-pixel line, a wide one covers its end point.
  for (int x = 10; x <= 30; ++x) {
    EXPECT_NE(FBitmap.Pixel(x, 15), clWhite) << x;
  }
  // Measured at column 20, far from both ends. Five inked rows with 12 and 18 blank can only be 13
  // to 17, so the line is also centred on row 15.
  int thickness = 0;
  for (int y = 0; y < 30; ++y) thickness += FBitmap.Pixel(20, y) != clWhite;
  EXPECT_EQ(thickness, 5);
  EXPECT_EQ(FBitmap.Pixel(20, 12), clWhite);
  EXPECT_EQ(FBitmap.Pixel(20, 18), clWhite);
}

TEST_F(CanvasTest, LinesWithFarAwayEndsDrawWhatCrossesTheBitmap) {
  // Coordinates like those of a plot number near 2^31 through the mappings.
  Canvas()->MoveTo(-357913941, 3);
  Canvas()->LineTo(357913941, 3);
  Canvas()->MoveTo(-1000000000, -1000000000);
  Canvas()->LineTo(1000000000, 1000000000);
  for (int x = 0; x < 40; ++x) EXPECT_NE(FBitmap.Pixel(x, 3), clWhite) << x;
  for (int k = 0; k < 30; ++k) EXPECT_NE(FBitmap.Pixel(k, k), clWhite) << k;
  EXPECT_EQ(Drawn().size(), 40u + 30u - 1u);  // (3, 3) is on both

  TBitmap wide;
  wide.SetWidth(20);
  wide.SetHeight(20);
  wide.Canvas()->Pen()->Width = 5;
  // The two ends lie 4294967294 apart, more than a 32-bit int holds, so a length taken in int
  // would overflow.
  wide.Canvas()->MoveTo(-2147483647, 10);
  wide.Canvas()->LineTo(2147483647, 10);
  EXPECT_NE(wide.Pixel(0, 10), clWhite);
  EXPECT_NE(wide.Pixel(19, 10), clWhite);
}

// Each step of a line sets the pixel nearest the ideal line (a tie goes to
// the larger coordinate), however many steps lie before the bitmap: a fan of
// lines from ends inside, beside and far outside it, at every slope.
TEST_F(CanvasTest, EveryStepSetsThePixelNearestTheIdealLine) {
  // Together with the eight ends below this makes 40 lines. The far starts put up to some 700,000
  // steps before the bitmap, where a small error in each step would add up to a wrong pixel.
  const TPoint starts[] = {{3, 4}, {-7, 13}, {45, -9}, {-100003, 20011}, {20, 700001}};
  const TPoint ends[] = {{39, 0}, {39, 29}, {0, 29}, {17, 2}, {1, 28}, {26, 15}, {38, 14}, {5, 6}};
  for (const TPoint from : starts) {
    for (const TPoint to : ends) {
      // The bitmap is shared by all the lines, so each starts from white again; otherwise Drawn
      // would still hold the one before.
      FBitmap.Canvas()->Brush()->Color = clWhite;
      FBitmap.Canvas()->FillRect(TRect(0, 0, 40, 30));
      Canvas()->MoveTo(from.X, from.Y);
      Canvas()->LineTo(to.X, to.Y);
      const long long dx = to.X - from.X, dy = to.Y - from.Y;
      // The line takes one step per pixel along its longer axis. With equal lengths either choice
      // gives the same pixels.
      const bool xMajor = std::llabs(dx) >= std::llabs(dy);
      const long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
      std::set<Pixel> expected;
      for (long long i = 0; i < steps; ++i) {
        // The ideal minor coordinate is minor0 + i * delta / steps; the
        // nearest pixel is the floor of that plus one half.
        const long long delta = xMajor ? dy : dx;
        // Minor offset plus one half, as a fraction over 2 * steps, so the test needs no floating
        // point. The product reaches about 4 * 10^9 for the start at (-100003, 20011), hence long
        // long.
        const long long twice = 2 * i * delta + steps;
        long long offset = twice / (2 * steps);
        // Division truncates toward zero, but a floor is wanted. From (3, 4) to (39, 0), step 5
        // gives twice = -40 + 36 = -4, which divides to 0 and is lowered to -1: y = 3, the nearest
        // to 3.44.
        if (twice % (2 * steps) != 0 && twice < 0) --offset;
        const long long major = (xMajor ? from.X : from.Y) + ((xMajor ? dx : dy) > 0 ? i : -i);
        const long long minor = (xMajor ? from.Y : from.X) + offset;
        const long long x = xMajor ? major : minor, y = xMajor ? minor : major;
        // Steps off the bitmap are walked but not expected, since Drawn sees only its 40 by 30
        // pixels.
        if (x >= 0 && x < 40 && y >= 0 && y < 30) expected.insert({int(x), int(y)});
      }
      EXPECT_EQ(Drawn(), expected) << from.X << "," << from.Y << " to " << to.X << "," << to.Y;
    }
  }
}

TEST_F(CanvasTest, PixelsReadBackInTheColoursTheyWereDrawnIn) {
  // The channels of 0x123456 all differ, so red and blue swapped on only one side, drawing or
  // reading, would show.
  const TColor colours[] = {clBlue, clGreen, clLime, clRed, clTeal, clOlive, clSilver, 0x123456};
  int y = 0;
  for (TColor colour : colours) {
    Canvas()->Pen()->Color = colour;
    Canvas()->MoveTo(0, y);
    Canvas()->LineTo(1, y);
    EXPECT_EQ(FBitmap.Pixel(0, y), colour) << std::hex << colour;
    ++y;
  }
}

// --- Text -------------------------------------------------------------------

TEST_F(CanvasTest, TextOutPaintsAnOpaqueBoxInTheBrushAndGlyphsInTheFontColour) {
  FBitmap.SetWidth(80);
  Canvas()->Brush()->Color = clYellow;
  Canvas()->Font()->Color = clBlue;
  Canvas()->Font()->Size = 10;
  // Measured with the font already set; the pen's advance and the box's right edge are both held
  // to this width.
  const int width = Canvas()->TextWidth("Ab");
  ASSERT_GT(width, 0);
  Canvas()->TextOut(5, 4, "Ab");
  EXPECT_EQ(Canvas()->PenPos, (TPoint{5 + width, 4}));

  const std::set<Pixel> yellow = OfColour(clYellow), blue = OfColour(clBlue);
  EXPECT_FALSE(blue.empty());
  // The two sets cannot overlap, so equal counts mean that no pixel has a third colour: the glyph
  // edges are not smoothed.
  EXPECT_EQ(Drawn().size(), yellow.size() + blue.size());  // nothing in between
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (const auto& [x, y] : Drawn()) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  EXPECT_EQ(left, 5);
  EXPECT_EQ(top, 4);
  EXPECT_EQ(right, 5 + width - 1);
  // 10 points at 96 per inch are 13 pixels; the box is one line high.
  EXPECT_GE(bottom - top + 1, 13);
  EXPECT_LE(bottom - top + 1, 15);
}

TEST_F(CanvasTest, TextOutOverAClearBrushLeavesTheBackground) {
  FBitmap.SetWidth(80);
  Canvas()->Brush()->Style = bsClear;
  // Set after the style on purpose of the check: choosing a colour must not make a clear brush
  // solid again.
  Canvas()->Brush()->Color = clYellow;
  Canvas()->Font()->Color = clRed;
  Canvas()->TextOut(2, 2, "Hello");
  EXPECT_TRUE(OfColour(clYellow).empty());
  EXPECT_FALSE(OfColour(clRed).empty());
  EXPECT_EQ(Drawn().size(), OfColour(clRed).size());
}

TEST_F(CanvasTest, EmptyTextDrawsNothingAndLeavesThePenAtItsStart) {
  Canvas()->TextOut(7, 9, "");
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(Canvas()->PenPos, (TPoint{7, 9}));
}

TEST_F(CanvasTest, FontSizeIsInPointsAt96PerInch) {
  const struct {
    int size;
    int minHeight, maxHeight;
  } cases[] = {{10, 13, 15}, {20, 26, 29}, {9, 12, 14}};
  for (const auto& c : cases) {
    TBitmap bitmap;
    bitmap.SetWidth(200);
    bitmap.SetHeight(60);
    // The opaque box is black, so the black run down column 0 gives the height of the text line,
    // not of the letter.
    bitmap.Canvas()->Brush()->Color = clBlack;
    bitmap.Canvas()->Font()->Size = c.size;
    bitmap.Canvas()->TextOut(0, 0, "H");
    int height = 0;
    while (height < 60 && bitmap.Pixel(0, height) != clWhite) ++height;
    EXPECT_GE(height, c.minHeight) << c.size;
    EXPECT_LE(height, c.maxHeight) << c.size;
  }
  Canvas()->Font()->Size = 10;
  const int narrow = Canvas()->TextWidth("HHHH");
  Canvas()->Font()->Size = 20;
  // Twice the size, twice the width, give or take a pixel of rounding for each of the four
  // letters.
  EXPECT_NEAR(Canvas()->TextWidth("HHHH"), 2 * narrow, 4);
}

TEST_F(CanvasTest, JapaneseTextIsDrawnFromUtf8) {
  FBitmap.SetWidth(100);
  Canvas()->Font()->Name = "ＭＳ Ｐゴシック";
  Canvas()->Font()->Size = 10;
  Canvas()->Font()->Color = clBlack;
  // Three characters of three bytes each: taken byte by byte they would be nine, and the width
  // would not match the one Qt gives for the same text below.
  const AnsiString text = "データ";
  const int width = Canvas()->TextWidth(text);
  EXPECT_GE(width, 3 * 8);
  // The width of these three characters, not of replacement characters.
  const QFontMetrics metrics(vcl_qt::ToQFont(*Canvas()->Font(), 96, false));
  EXPECT_EQ(width, metrics.horizontalAdvance(QStringLiteral(u"データ")));
  Canvas()->TextOut(0, 0, text);
  // The width alone would pass with nothing painted, so some ink is asked for too.
  EXPECT_GT(OfColour(clBlack).size(), 20u);
}

TEST(Fonts, TheWindowsJapaneseFontsMapToTheIpaFonts) {
  const struct {
    const char* name;
    const char* family;
  } cases[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"ＭＳ ゴシック", "IPAGothic"},
  };
  for (const auto& c : cases) {
    TFont font;
    font.Name = c.name;
    const QFont qfont = vcl_qt::ToQFont(font, 96, false);
    // QFontInfo tells which font was really found, not which was asked for, so this passes only
    // where the IPA fonts are installed.
    EXPECT_EQ(QFontInfo(qfont).family(), QString::fromLatin1(c.family));
  }
  TFont missing;
  missing.Name = "No Such Font";
  missing.Size = 10;
  // 10 points are 10 * 96 / 72 = 13.3 pixels, so 13, whatever family stands in.
  EXPECT_EQ(QFontInfo(vcl_qt::ToQFont(missing, 96, false)).pixelSize(), 13);  // still sized
}

// --- Fills and copies --------------------------------------------------------

TEST_F(CanvasTest, FillRectCoversLeftTopUpToRightBottomExclusive) {
  const struct {
    TRect rect;
    TBrushStyle style;
    size_t expected;
  } cases[] = {
      {{2, 3, 6, 7}, bsSolid, 16},
      {{2, 3, 6, 7}, bsClear, 0},
      {{6, 7, 2, 3}, bsSolid, 0},  // inverted
      {{-10, -10, 2, 1}, bsSolid, 2},
      {{0, 0, 500, 500}, bsSolid, 40 * 30},
  };
  // A new bitmap for each case, as the red pixels are counted over the whole of it. {-10, -10, 2,
  // 1} leaves columns 0 and 1 of row 0 after clipping: 2 pixels.
  for (const auto& c : cases) {
    TBitmap bitmap;
    bitmap.SetWidth(40);
    bitmap.SetHeight(30);
    bitmap.Canvas()->Brush()->Color = clRed;
    bitmap.Canvas()->Brush()->Style = c.style;
    bitmap.Canvas()->FillRect(c.rect);
    size_t red = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) red += bitmap.Pixel(x, y) == clRed;
    EXPECT_EQ(red, c.expected) << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << ","
                               << c.rect.Bottom;
  }
  Canvas()->Brush()->Color = clRed;
  Canvas()->FillRect({2, 3, 6, 7});
  // The first and last pixels inside, then the first one beyond the right edge and the first below
  // the bottom.
  EXPECT_EQ(FBitmap.Pixel(2, 3), clRed);
  EXPECT_EQ(FBitmap.Pixel(5, 6), clRed);
  EXPECT_EQ(FBitmap.Pixel(6, 6), clWhite);
  EXPECT_EQ(FBitmap.Pixel(5, 7), clWhite);
}

TEST_F(CanvasTest, DrawCopiesABitmapsPixelsAtAPlace) {
  TBitmap source;
  source.SetWidth(4);
  source.SetHeight(3);
  source.Canvas()->Pen()->Color = clGreen;
  source.Canvas()->MoveTo(1, 1);
  source.Canvas()->LineTo(2, 1);
  Canvas()->Pen()->Color = clRed;
  Canvas()->MoveTo(10, 10);
  Canvas()->LineTo(15, 10);  // under the copy: overwritten by its white
  // The source covers columns 10 to 13 and rows 9 to 11. Its green (1, 1) lands on (11, 10), and
  // of the red line, columns 10 to 14, only 14 is left.
  Canvas()->Draw(10, 9, &source);
  EXPECT_EQ(OfColour(clGreen), (std::set<Pixel>{{11, 10}}));
  EXPECT_EQ(OfColour(clRed), (std::set<Pixel>{{14, 10}}));

  // Onto itself, one to the right: every pixel moves once, none is smeared.
  Canvas()->Draw(1, 0, &FBitmap);
  EXPECT_EQ(OfColour(clGreen), (std::set<Pixel>{{12, 10}}));
  EXPECT_EQ(OfColour(clRed), (std::set<Pixel>{{15, 10}}));
}

TEST(Bitmap, AssignTakesACopyOfItsOwn) {
  TBitmap source, copy;
  source.SetWidth(5);
  source.SetHeight(5);
  copy.Assign(&source);
  source.Canvas()->Pen()->Color = clRed;
  // There is no MoveTo: this relies on a new canvas having its pen at (0, 0).
  source.Canvas()->LineTo(5, 0);
  EXPECT_EQ(copy.Width(), 5);
  EXPECT_EQ(copy.Pixel(0, 0), clWhite);
  EXPECT_EQ(source.Pixel(0, 0), clRed);
  // Assigning null empties the bitmap rather than leaving the old picture.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Width(), 0);
}

TEST(Bitmap, SavesAsPng) {
  TBitmap bitmap;
  bitmap.SetWidth(7);
  bitmap.SetHeight(5);
  bitmap.Canvas()->Pen()->Color = clTeal;
  bitmap.Canvas()->MoveTo(3, 2);
  bitmap.Canvas()->LineTo(4, 2);
  // The process id keeps test runs at the same time from writing to one file.
  const std::string path = "/tmp/vcl_canvas_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(bitmap.SaveToPngFile(path));
  const QImage loaded(QString::fromStdString(path));
  // Removed as soon as it is loaded, before the checks, so that a failed one leaves no file
  // behind.
  std::filesystem::remove(path);
  // An image that failed to load has no size, so this stops the test before pixels are read from
  // it.
  ASSERT_EQ(loaded.size(), QSize(7, 5));
  EXPECT_EQ(vcl_qt::FromQRgb(loaded.pixel(3, 2)), clTeal);
  EXPECT_EQ(vcl_qt::FromQRgb(loaded.pixel(0, 0)), clWhite);
  EXPECT_FALSE(bitmap.SaveToPngFile("/nonexistent-folder/x.png"));
}

}  // namespace
