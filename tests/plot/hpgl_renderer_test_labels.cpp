// Labels: the instrument's code page 932 bytes decoded where they meet the
// canvas, and only the bytes that can show drawn. The recording canvas shows
// the decoded text; real bitmaps and printed pages show that the bound
// changes no pixel and that its reach covers every character of the code
// page on both canvases.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vcl/printers.h"
#include "platform/vcl/sjis.h"
#include "tests/plot/hpgl_renderer_test_support.h"

namespace {

const std::string Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct DecodeCase {
  std::string Name;
  std::string Bytes;     // the label as the instrument sends it
  std::string Expected;  // the text the canvas receives (UTF-8)
};

class Labels : public RendererTest {
 protected:
  // The text of the only label the plot draws.
  std::string LabelOf(const std::string& plot, bool toScreen = true) {
    Canvas.Ops.clear();
    EXPECT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("lb.HPG", plot), &Canvas, toScreen));
    std::vector<std::string> texts;
    for (const DrawOp& op : Canvas.Ops) {
      if (op.What == DrawOp::Text) texts.push_back(op.Label);
    }
    EXPECT_EQ(1u, texts.size()) << Canvas.Shapes();
    return texts.empty() ? "" : texts.front();
  }
  // Every shape the plot draws on the screen.
  std::string Draw(const std::string& plot) {
    Canvas.Ops.clear();
    EXPECT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("d.HPG", plot), &Canvas, true));
    return Canvas.Shapes();
  }
  RecordingCanvas Canvas;
};

TEST_F(Labels, InstrumentBytesAreDecodedFromCodePage932) {
  const std::vector<DecodeCase> cases = {
      {"ascii", "Ref -10dBm", "Ref -10dBm"},
      {"kanji", "\x91\xaa\x92\xe8\x8c\x8b\x89\xca", "測定結果"},
      {"hiragana", "\x82\xa0", "あ"},
      {"half-width katakana", "\xc3\xde\xb0\xc0", "ﾃﾞｰﾀ"},
      {"mixed", "CH1 \x93\x64\x88\xb3 5V", "CH1 電圧 5V"},
      {"terminator blanked before decoding", "\x8a\xbf\x03\x8e\x9a", "漢 字"},
      {"lone lead byte at the end", "AB\x81", "AB" + Replacement},
      {"lead byte before a byte that cannot follow it", "\x81!", Replacement + "!"},
      {"bytes outside the code page", "\x80\xa0\xfd\xfe\xff",
       Replacement + Replacement + Replacement + Replacement + Replacement},
      {"unassigned two-byte code", "X\x85\x40Y", "X" + Replacement + "@Y"},
      {"yen and overline stay ASCII", "\\~", "\\~"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, LabelOf("LB" + c.Bytes + ";"));
  }
}

// The bound counts bytes of the label as sent; a cut inside a two-byte
// character keeps that character whole.
struct BoundCase {
  std::string Name;
  std::string Bytes;
  std::string Drawn;  // the bytes that reach the decoder
};

std::string Repeat(const std::string& unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST_F(Labels, OnlyTheFirstLabelByteLimitBytesAreDrawn) {
  const std::size_t limit = LabelByteLimit;
  const std::string kanji = "\x8a\xbf";  // 漢
  const std::vector<BoundCase> cases = {
      {"one below", std::string(limit - 1, 'A'), std::string(limit - 1, 'A')},
      {"at the bound", std::string(limit, 'A'), std::string(limit, 'A')},
      {"one above", std::string(limit + 1, 'A'), std::string(limit, 'A')},
      {"far above", std::string(20 * limit, 'B'), std::string(limit, 'B')},
      {"pairs ending at the bound", Repeat(kanji, limit / 2 + 3), Repeat(kanji, limit / 2)},
      {"cut inside a pair keeps it whole", "A" + Repeat(kanji, limit / 2 + 3),
       "A" + Repeat(kanji, limit / 2)},
      {"terminator after the bound stays", std::string(limit, 'C') + "\x03" + "D",
       std::string(limit, 'C')},
      {"terminator at the bound blanked", std::string(limit - 1, 'C') + "\x03" + "D",
       std::string(limit - 1, 'C') + " "},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool toScreen : {true, false}) {
      std::string drawn = c.Drawn;
      EXPECT_EQ(SjisToUtf8(drawn), LabelOf("LB" + c.Bytes + ";", toScreen));
    }
  }
}

TEST_F(Labels, ALongLabelIsReadToItsTerminator) {
  const std::string tail(5 * LabelByteLimit, 'Z');
  // What follows the label is drawn, in the next line of the column.
  EXPECT_EQ("T(30,300)'" + std::string(LabelByteLimit, 'A') + "' T(30,315)'next'",
            Draw("LB" + std::string(LabelByteLimit, 'A') + tail + "\rLBnext;"));
  // A long label that never ends raises at the end of the file, as a short one does.
  EXPECT_EQ(Outcome::InOutError,
            DrawAndCatch(Folder.Write("open.HPG", "LB" + tail), &Canvas, true));
  // After a label longer than the bound, the pen stands at the end of what
  // was drawn, far right of any canvas.
  Canvas.PenPos = {0, 0};
  EXPECT_EQ("T(30,300)'" + std::string(LabelByteLimit, 'A') + "' L(" +
                std::to_string(30 + RecordingCanvas::ByteWidth * LabelByteLimit) +
                ",300)-(500,300)",
            Draw("LB" + std::string(LabelByteLimit, 'A') + tail + ";PD;PA3300,0;"));
  // Other commands pass over their unused text too; PA keeps all its pairs.
  EXPECT_EQ("M(1,300)",
            Draw("SP1" + tail + ";PU;PA" + std::string(3 * LabelByteLimit, '0') + "306,0;"));
  EXPECT_EQ(clGreen, Canvas.Pen()->Color);
}

// Every byte's smallest advance: over single bytes and every two-byte
// character of the code page, the width of its decoded character divided by
// its bytes. The canvas draws control characters as blanks.
struct Narrowest {
  double AdvancePerByte = 1e9;
  std::string Bytes;
};

Narrowest NarrowestAdvancePerByte(TCanvas* canvas) {
  Narrowest narrowest;
  auto measure = [&](const std::string& bytes) {
    const double perByte =
        static_cast<double>(canvas->TextWidth(SjisToUtf8(bytes))) / bytes.size();
    if (perByte < narrowest.AdvancePerByte) narrowest = {perByte, bytes};
  };
  for (int b = 0; b < 256; ++b) measure(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      if (SjisToUtf8(pair).find(Replacement) == std::string::npos) measure(pair);
    }
  }
  return narrowest;
}

// The bytes after the bound begin right of the drawn bytes but their last
// character (at most two bytes, which a neighbour across the cut might
// change), so at least (LabelByteLimit - 2) narrowest advances right of the
// label's start; kerning is allowed to take a tenth of that. The reach must
// pass the canvas's right edge by a line height, for glyphs that reach to
// the left of their place.
TEST(LabelBound, ReachesPastTheRightEdgeOfTheScreenAndOfAWidePage) {
  struct Target {
    const char* Name;
    TCanvas* Canvas;
    int LabelX;
    int FontSize;
    int DotsPerInch;
    int RightEdge;
  };
  TBitmap bitmap;
  bitmap.SetWidth(500);
  bitmap.SetHeight(500);
  const std::string pdf = (std::filesystem::temp_directory_path() / "plotix-bound.pdf").string();
  Printer()->SetPdfFileName(pdf);
  Printer()->BeginDoc();
  const Target targets[] = {
      {"screen bitmap", bitmap.Canvas(), 30, 10, 96, 500},
      // wider than any ISO or JIS paper, B0 and JIS B0 landscape included
      {"printer page up to 70 inches wide", Printer()->Canvas(), 200, 15, 360, 70 * 360},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.Name);
    t.Canvas->Font()->Size = t.FontSize;
    const Narrowest narrowest = NarrowestAdvancePerByte(t.Canvas);
    const double lineHeight = t.FontSize * t.DotsPerInch / 72.0;
    const double reach = t.LabelX + (LabelByteLimit - 2) * narrowest.AdvancePerByte * 0.9;
    std::cout << t.Name << ": narrowest " << narrowest.AdvancePerByte << " per byte ('"
              << SjisToUtf8(narrowest.Bytes) << "'), reach " << reach << ", needed "
              << t.RightEdge + lineHeight << "\n";
    EXPECT_GT(narrowest.AdvancePerByte, 0.0);
    EXPECT_GE(reach, t.RightEdge + lineHeight);
  }
  Printer()->EndDoc();
  Printer()->SetPdfFileName("");
  std::filesystem::remove(pdf);
}

// Labels around the bound drawn by the renderer and, in full, straight onto
// the same kind of canvas: the pixels are the same.
struct PixelCase {
  std::string Name;
  std::string Bytes;
};

std::vector<PixelCase> AroundTheBound() {
  const std::size_t limit = LabelByteLimit;
  const std::string narrowest = "\x81\x4b";  // ゜, the narrowest advance per byte
  std::vector<PixelCase> cases;
  for (const std::size_t pairs : {limit / 2 - 1, limit / 2, limit / 2 + 1, 3 * limit / 2}) {
    cases.push_back({"narrowest x " + std::to_string(pairs), Repeat(narrowest, pairs)});
  }
  cases.push_back({"narrowest cut inside a pair", "A" + Repeat(narrowest, limit / 2 + 8)});
  for (const std::size_t length : {limit - 1, limit, limit + 1}) {
    cases.push_back({"ASCII x " + std::to_string(length), std::string(length, '!')});
  }
  cases.push_back({"katakana and bytes outside the code page",
                   Repeat("\xb1\xff\x81", limit / 3 + 8)});
  return cases;
}

class LabelPixels : public RendererTest {
 protected:
  std::string Plot(const std::string& bytes) { return "LB" + bytes + ";"; }
};

bool SameBitmaps(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

TEST_F(LabelPixels, OnTheScreenBitmapTheBoundChangesNoPixel) {
  auto fresh = [](TBitmap& bitmap) {
    bitmap.SetWidth(500);
    bitmap.SetHeight(500);
  };
  for (const PixelCase& c : AroundTheBound()) {
    SCOPED_TRACE(c.Name);
    TBitmap bounded;
    fresh(bounded);
    ASSERT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("b.HPG", Plot(c.Bytes)), bounded.Canvas(), true));
    TBitmap whole;
    fresh(whole);
    whole.Canvas()->Font()->Size = 10;
    whole.Canvas()->TextOut(30, 300, SjisToUtf8(c.Bytes));
    EXPECT_TRUE(SameBitmaps(bounded, whole));

    // The comparison sees a label that ends early.
    TBitmap shorter;
    fresh(shorter);
    shorter.Canvas()->Font()->Size = 10;
    shorter.Canvas()->TextOut(30, 300, SjisToUtf8(c.Bytes.substr(0, 40)));
    EXPECT_FALSE(SameBitmaps(shorter, whole));
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One printed page as PNG bytes, rasterised by pdftoppm.
std::string PrintedPage(const std::filesystem::path& folder, const std::string& name,
                        const std::function<void(TCanvas*)>& draw) {
  const auto pdf = folder / (name + ".pdf");
  Printer()->SetPdfFileName(pdf.string());
  Printer()->BeginDoc();
  draw(Printer()->Canvas());
  Printer()->EndDoc();
  Printer()->SetPdfFileName("");
  const auto png = folder / name;
  const std::string command = "pdftoppm -r 180 -png -singlefile '" + pdf.string() + "' '" +
                              png.string() + "'";
  EXPECT_EQ(0, std::system(command.c_str()));
  return ReadFile(png.string() + ".png");
}

TEST_F(LabelPixels, OnThePrinterPageTheBoundChangesNoPixel) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  for (const PixelCase& c : AroundTheBound()) {
    SCOPED_TRACE(c.Name);
    const AnsiString plot = Folder.Write("p.HPG", Plot(c.Bytes));
    const std::string bounded = PrintedPage(Folder.Path, "bounded", [&](TCanvas* canvas) {
      EXPECT_EQ(Outcome::Ends, DrawAndCatch(plot, canvas, false));
    });
    const std::string whole = PrintedPage(Folder.Path, "whole", [&](TCanvas* canvas) {
      canvas->Font()->Size = 15;
      canvas->TextOut(200, 1600, SjisToUtf8(c.Bytes));
    });
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(bounded == whole);

    const std::string shorter = PrintedPage(Folder.Path, "shorter", [&](TCanvas* canvas) {
      canvas->Font()->Size = 15;
      canvas->TextOut(200, 1600, SjisToUtf8(c.Bytes.substr(0, 40)));
    });
    EXPECT_FALSE(shorter == whole);
  }
}

// Decoded labels on a real bitmap: the renderer's pixels are those of the
// Unicode text, not of its bytes taken one by one or of replacement marks.
struct GlyphCase {
  std::string Name;
  std::string Bytes;
  std::string Unicode;  // what must show, as UTF-8
  std::string Unlike;   // what a wrong decoding would show
};

TEST_F(LabelPixels, JapaneseLabelsShowTheirCharactersOnABitmap) {
  const std::vector<GlyphCase> cases = {
      {"kanji", "\x91\xaa\x92\xe8", "測定", "\x91\xaa\x92\xe8"},
      {"half-width katakana", "\xc3\xde\xb0\xc0", "ﾃﾞｰﾀ", "\xc3\xde\xb0\xc0"},
      {"bytes outside the code page", "A\xff" "B", "A" + Replacement + "B", "A?B"},
  };
  auto draw = [](TBitmap& bitmap, const std::string& text) {
    bitmap.SetWidth(500);
    bitmap.SetHeight(500);
    bitmap.Canvas()->Font()->Size = 10;
    bitmap.Canvas()->TextOut(30, 300, text);
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap drawn;
    drawn.SetWidth(500);
    drawn.SetHeight(500);
    ASSERT_EQ(Outcome::Ends,
              DrawAndCatch(Folder.Write("j.HPG", Plot(c.Bytes)), drawn.Canvas(), true));
    TBitmap expected;
    draw(expected, c.Unicode);
    EXPECT_TRUE(SameBitmaps(drawn, expected));
    TBitmap wrong;
    draw(wrong, c.Unlike);
    EXPECT_FALSE(SameBitmaps(drawn, wrong));
  }
}

}  // namespace
