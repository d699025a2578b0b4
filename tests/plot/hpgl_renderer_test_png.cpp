// The bitmap's PNG bytes, as plotix-render writes them: indexed colour where
// a palette holds every colour, read back pixel for pixel equal to the bitmap
// the display command draws; RGB beyond 256 colours.
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/plot/hpgl_renderer_test_support.h"

namespace {

// PNG colour types from the file's header.
constexpr int kPngRgb = 2;
constexpr int kPngPalette = 3;

struct PngHeader {
  int BitDepth = 0;
  int ColourType = -1;
};

PngHeader HeaderOf(const std::string& png) {
  if (png.size() < 26 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
  return {static_cast<unsigned char>(png[24]), static_cast<unsigned char>(png[25])};
}

// Every pixel of the decoded PNG against the bitmap; the first difference.
::testing::AssertionResult SamePixels(const TBitmap& bitmap, const std::string& png) {
  QImage decoded;
  if (!decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG")) {
    return ::testing::AssertionFailure() << "the bytes do not decode as PNG";
  }
  if (decoded.width() != bitmap.Width() || decoded.height() != bitmap.Height()) {
    return ::testing::AssertionFailure() << "size " << decoded.width() << " x " << decoded.height();
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const QRgb rgb = decoded.pixel(x, y);
      const TColor got = qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
      if (got != bitmap.Pixel(x, y)) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << got << ", drawn " << bitmap.Pixel(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::filesystem::path> PlotsIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> plots;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) plots.push_back(entry.path());
  }
  std::sort(plots.begin(), plots.end());
  return plots;
}

class PngBytes : public RendererTest {};

TEST_F(PngBytes, EveryPlotReadsBackAsDrawn) {
  std::vector<std::filesystem::path> plots = PlotsIn(PLOTIX_EXAMPLES_DIR);
  for (const auto& plot : PlotsIn(PLOTIX_FUZZ_CORPUS_DIR)) plots.push_back(plot);
  ASSERT_GE(plots.size(), 3u);
  for (const auto& plot : plots) {
    SCOPED_TRACE(plot.filename().string());
    PenCycle = 0;
    TBitmap bitmap;
    bitmap.SetWidth(500);
    bitmap.SetHeight(500);
    DrawAndCatch(plot.string(), bitmap.Canvas(), true);
    std::string png;
    ASSERT_TRUE(bitmap.SaveToPngBytes(png));
    EXPECT_EQ(kPngPalette, HeaderOf(png).ColourType);
    EXPECT_TRUE(SamePixels(bitmap, png));
  }
}

// n distinct colours, one per column stripe of a 300 x 40 bitmap.
void PaintColours(TBitmap& bitmap, int colours) {
  bitmap.SetWidth(300);
  bitmap.SetHeight(40);
  for (int i = 0; i < colours; ++i) {
    bitmap.Canvas()->Brush()->Color = static_cast<TColor>(0x010101 * (i % 256) + 0x000100 * (i / 256) * 7);
    const int left = i * 300 / colours;
    bitmap.Canvas()->FillRect({left, 0, (i + 1) * 300 / colours, 40});
  }
}

TEST_F(PngBytes, ThePaletteIsPackedAsTightlyAsItsColoursAllow) {
  struct Case {
    int Colours;
    int ColourType;
    int BitDepth;
  };
  const std::vector<Case> cases = {
      {1, kPngPalette, 1},  {2, kPngPalette, 1},   {3, kPngPalette, 2},   {4, kPngPalette, 2},
      {5, kPngPalette, 4},  {16, kPngPalette, 4},  {17, kPngPalette, 8},  {256, kPngPalette, 8},
      {257, kPngRgb, 8},    {300, kPngRgb, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Colours) + " colours");
    TBitmap bitmap;
    PaintColours(bitmap, c.Colours);
    std::string png;
    ASSERT_TRUE(bitmap.SaveToPngBytes(png));
    EXPECT_EQ(c.ColourType, HeaderOf(png).ColourType);
    EXPECT_EQ(c.BitDepth, HeaderOf(png).BitDepth);
    EXPECT_TRUE(SamePixels(bitmap, png));
  }
}

// Pictures whose rows repeat the row above, run one colour on, or change
// at every pixel, in each packing; more pixels than one block of codes
// holds; and rows longer than deflate's window, which cannot refer to the
// row above.
TEST_F(PngBytes, RowsOfEveryKindReadBackAsDrawn) {
  struct Case {
    const char* Name;
    int Width, Height, Colours;
    int Period;  // rows drawn alike: 1, each its own
    bool Noise;  // a colour of its own at every pixel, or runs of one
  };
  const std::vector<Case> cases = {
      {"runs, one bit", 301, 23, 2, 3, false},
      {"runs, two bits", 257, 19, 4, 2, false},
      {"runs, four bits", 131, 17, 11, 1, false},
      {"noise, eight bits", 97, 31, 200, 1, true},
      {"noise repeated every other row", 61, 20, 250, 2, true},
      {"noise in more than one block of codes", 300, 250, 180, 1, true},
      {"rows longer than the window", 33001, 3, 20, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap;
    bitmap.SetWidth(c.Width);
    bitmap.SetHeight(c.Height);
    TCanvas* canvas = bitmap.Canvas();
    unsigned seed = 12345;
    for (int y = 0; y < c.Height; ++y) {
      const int pattern = y / c.Period;
      for (int x = 0; x < c.Width;) {
        seed = seed * 1103515245u + 12345u;
        const int colour = c.Noise ? static_cast<int>((seed >> 16) % c.Colours)
                                   : (x / 7 + pattern * 3) % c.Colours;
        const int run = c.Noise ? 1 : 1 + (x * 31 + pattern * 17) % 40;
        if (c.Noise && y % c.Period != 0) break;  // kept from the row above
        canvas->Brush()->Color = static_cast<TColor>(0x0B0D07 * colour & 0xFFFFFF);
        canvas->FillRect({x, y, std::min(x + run, c.Width), y + 1});
        x += run;
      }
      if (c.Noise && y % c.Period != 0) {
        for (int x = 0; x < c.Width; ++x) {
          canvas->Brush()->Color = bitmap.Pixel(x, y - 1);
          canvas->FillRect({x, y, x + 1, y + 1});
        }
      }
    }
    std::string png;
    ASSERT_TRUE(bitmap.SaveToPngBytes(png));
    EXPECT_EQ(kPngPalette, HeaderOf(png).ColourType);
    EXPECT_TRUE(SamePixels(bitmap, png));
  }
}

// A colour first met after many rows, part way along a row, makes the rows
// packed so far be packed again at a greater depth: two-colour stripes, then
// new colours one pixel each from `At` on in the last row, at widths that
// fill their last byte or leave part of it over.
TEST_F(PngBytes, ColoursMetLateReadBackAsDrawn) {
  struct Case {
    const char* Name;
    int Width, Height;
    int NewColours;  // after the stripes' two
    int At;          // where the last row's new colours begin
    int BitDepth;
  };
  const std::vector<Case> cases = {
      {"one bit to two, at an odd place", 37, 9, 1, 13, 2},
      {"one bit to two at the row's last pixel", 37, 9, 1, 36, 2},
      {"to four bits, width a whole number of bytes", 64, 7, 3, 5, 4},
      {"to eight bits, part of the last byte over", 61, 11, 15, 3, 8},
      {"to four bits from the row's first pixel to its last", 9, 5, 9, 0, 4},
      {"rows of one pixel, one bit", 1, 12, 0, 0, 1},
      {"rows of one pixel, to two bits", 1, 12, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap;
    bitmap.SetWidth(c.Width);
    bitmap.SetHeight(c.Height);
    TCanvas* canvas = bitmap.Canvas();
    for (int y = 0; y < c.Height - 1; y += 2) {  // white and black, in runs that shift
      canvas->Brush()->Color = clBlack;
      canvas->FillRect({(y * 5) % c.Width, y, std::min(c.Width, (y * 5) % c.Width + 3), y + 1});
    }
    for (int k = 0; k < c.NewColours && c.At + k < c.Width; ++k) {
      canvas->Brush()->Color = static_cast<TColor>(0x102030 + 0x050301 * k);
      canvas->FillRect({c.At + k, c.Height - 1, c.At + k + 1, c.Height});
    }
    std::string png;
    ASSERT_TRUE(bitmap.SaveToPngBytes(png));
    EXPECT_EQ(c.BitDepth, HeaderOf(png).BitDepth);
    EXPECT_TRUE(SamePixels(bitmap, png));
  }
}

TEST_F(PngBytes, AnEmptyBitmapHasNoPng) {
  TBitmap bitmap;
  std::string png = "kept";
  EXPECT_FALSE(bitmap.SaveToPngBytes(png));
  EXPECT_EQ("kept", png);
}

}  // namespace
