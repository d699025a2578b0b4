// The renderer on a real 500 x 500 bitmap, as the display command draws:
// lines land on the pixels the screen mapping gives, without their end pixel,
// dotted lines have gaps, and labels leave ink in their place of the column.
#include <string>
#include <vector>

#include "tests/plot/hpgl_renderer_test_support.h"

// Labels are drawn with fontconfig's fonts, whose caches LeakSanitizer sees
// as lost at exit; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class Pixels : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    Bitmap.SetWidth(500);
    Bitmap.SetHeight(500);
  }
  void Draw(const std::string& plot) {
    ASSERT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("px.HPG", plot), Bitmap.Canvas(), true));
  }
  // Pixels in the rectangle [left, right) x [top, bottom) that are not white.
  int InkIn(int left, int top, int right, int bottom) const {
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) ink += Bitmap.Pixel(x, y) != clWhite;
    }
    return ink;
  }
  TBitmap Bitmap;
};

// A row 100 line from plot (306, 1000) to (1200, 1000): columns 1 to 150.
const std::string RowLine = "PU;PA306,1000;PD;PA1200,1000;";

TEST_F(Pixels, SolidLineCoversItsPixelsButNotItsEnd) {
  Draw(RowLine);
  for (int x = 1; x < 150; ++x) EXPECT_EQ(clBlue, Bitmap.Pixel(x, 100)) << "x " << x;
  EXPECT_EQ(clWhite, Bitmap.Pixel(150, 100));
  EXPECT_EQ(clWhite, Bitmap.Pixel(0, 100));
  EXPECT_EQ(149, InkIn(0, 0, 500, 500));  // one pixel wide, nothing else drawn
}

TEST_F(Pixels, PensDrawInTheirColours) {
  const std::vector<std::pair<std::string, TColor>> pens = {
      {"SP1;", clGreen}, {"SP2;", clBlue}, {"SP2;", clLime}, {"SP3;", clSilver}};
  int row = 50;
  for (const auto& [pen, color] : pens) {
    const std::string y = std::to_string((300 - row) * 5);
    Draw(pen + "PU;PA306," + y + ";PD;PA1200," + y + ";");
    EXPECT_EQ(color, Bitmap.Pixel(75, row)) << pen << " row " << row;
    row += 20;
  }
}

TEST_F(Pixels, DottedLineHasGaps) {
  Draw("LT1;" + RowLine);
  int ink = 0;
  int longestRun = 0;
  int run = 0;
  for (int x = 1; x < 150; ++x) {
    const bool on = Bitmap.Pixel(x, 100) == clBlue;
    ink += on;
    run = on ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  }
  EXPECT_GT(ink, 149 / 4);
  EXPECT_LT(ink, 149 * 3 / 4);
  EXPECT_LE(longestRun, 4);
}

TEST_F(Pixels, LabelsInkTheirLineOfTheColumn) {
  // "ABC", then テスト (Shift-JIS), then an empty label, then "X"
  Draw("LBABC;LB\x83\x65\x83\x58\x83\x67;LB;LBX;");
  EXPECT_EQ(0, InkIn(0, 0, 500, 300));  // nothing above the column
  EXPECT_EQ(0, InkIn(0, 300, 30, 500)); // nothing left of it
  EXPECT_GT(InkIn(30, 300, 100, 315), 20);
  EXPECT_GT(InkIn(30, 315, 100, 330), 20);
  EXPECT_EQ(0, InkIn(30, 331, 500, 345));  // the empty label's line
  EXPECT_GT(InkIn(30, 345, 60, 360), 5);
  EXPECT_EQ(0, InkIn(0, 362, 500, 500));
}

TEST_F(Pixels, FarPointsAreClippedNotFatal) {
  Draw("PU;PA306,1000;PD;PA2147483647,1000;PA2147483647,2147483647;PA0,0;");
  for (int x = 1; x < 500; x += 37) EXPECT_EQ(clBlue, Bitmap.Pixel(x, 100)) << "x " << x;
}

}  // namespace
