// Plot files of either dialect through plot/plot_file.h onto real
// bitmaps: the dialect chosen, pages measured, a standard file drawn from
// one reading as from two, labels sized by SI and SR and turned by DI, files
// cut short, and the seven-command dialect unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plot/hpgl_renderer.h"
#include "plot/plot_file.h"
#include "tests/ink.h"
#include "tests/open_count.h"
#include "tests/plot/hpgl_renderer_test_support.h"

namespace {

const std::string Examples = PLOTIX_EXAMPLES_DIR;

int Darkness(TColor c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 255 - std::min({r, g, b});
}

Ink InkOf(TBitmap& bitmap) {
  return FindInk(bitmap.Width(), bitmap.Height(),
                 [&](int x, int y) { return Darkness(bitmap.Pixel(x, y)); });
}

class PlotFile : public ::testing::Test {
 protected:
  // Draws page 0 of a standard file onto a 600 x 600 bitmap at 0.1 pixel
  // per plotter unit, the plotter's (0, 0) at the bitmap's lower left.
  Ink DrawAtTenth(const std::string& hpgl) {
    FBitmap.SetWidth(0);  // white again
    FBitmap.SetWidth(600);
    FBitmap.SetHeight(600);
    const AnsiString name = Folder.Write("plot.hpg", hpgl);
    DrawStandardPlot(name, TPlotFrame::Extents, [&](std::size_t page) {
      return page == 0 ? TPageTarget{FBitmap.Canvas(), {0.1, 0, 600}, {}, {}} : TPageTarget{};
    });
    return InkOf(FBitmap);
  }
  PlotFolder Folder;
  TBitmap FBitmap;
};

// A plot is read whole, whatever its size against the blocks it is read in.
TEST_F(PlotFile, PlotBytesHoldEveryByteOfTheFile) {
  for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 300001u}) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 % 251);
    const TPlotBytes bytes = TPlotBytes::Read(Folder.Write("sized.hpg", content));
    EXPECT_EQ(std::string(bytes.Bytes().begin(), bytes.Bytes().end()), content);
  }
}

TEST_F(PlotFile, AutoPutsTheInstrumentsPlotsOnItsSideAndStandardFilesOnTheOther) {
  struct Case {
    std::string title, bytes;
    TDialect asked, drawn;
  };
  const std::vector<Case> cases = {
      {"IN alone", "IN;", TDialect::Auto, TDialect::Plotix},
      {"instrument's commands", "IN;SP1;PU;PA100,100;PD;PA200,200;LBOK\003;", TDialect::Auto,
       TDialect::Plotix},
      {"scaled", "IN;SC0,100,0,100;PU0,0;PD100,100;", TDialect::Auto, TDialect::Standard},
      {"PD with coordinates", "IN;SP1;PU0,0;PD100,100;", TDialect::Auto, TDialect::Standard},
      {"device-control envelope", "\033.(\033.I81;;17:IN;SP1;PA0,0;", TDialect::Auto,
       TDialect::Standard},
      {"lower case", "in;sp1;pa100,100;pd;pa200,200;", TDialect::Auto, TDialect::Standard},
      {"asked plotix", "IN;SC0,100,0,100;", TDialect::Plotix, TDialect::Plotix},
      {"asked standard", "IN;", TDialect::Standard, TDialect::Standard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ResolveDialect(Folder.Write("f.hpg", c.bytes), c.asked), c.drawn);
  }
  for (const char* example : {"ANALYZER.HPG", "SWEEP.HPG", "WAVEFORM.HPG"}) {
    SCOPED_TRACE(example);
    EXPECT_EQ(ResolveDialect(Examples + "/" + example, TDialect::Auto), TDialect::Plotix);
  }
  EXPECT_THROW(ResolveDialect(Folder.Path.string() + "/missing.hpg", TDialect::Auto), EInOutError);
}

TEST_F(PlotFile, DialectNamesReadBack) {
  for (TDialect d : {TDialect::Plotix, TDialect::Standard, TDialect::Auto}) {
    EXPECT_EQ(DialectNamed(DialectName(d)), d);
  }
  EXPECT_EQ(DialectNamed("Standard"), std::nullopt);
  EXPECT_EQ(DialectNamed(""), std::nullopt);
}

TEST_F(PlotFile, PagesAreMeasuredByTheirExtentsOrTheirP1P2Box) {
  struct Case {
    std::string title, bytes;
    TPlotFrame frame;
    std::vector<hpgl::Bounds> pages;
  };
  const hpgl::Bounds a4{603, 521, 10603, 7721};
  const std::vector<Case> cases = {
      {"two pages",
       "IN;SP1;PU0,0;PD1000,1000;PG;PU0,0;PD2000,500;PG;",
       TPlotFrame::Extents,
       {{0, 0, 1000, 1000}, {0, 0, 2000, 500}}},
      {"P1/P2 per page",
       "IN;SP1;PU0,0;PD1000,1000;PG;IP0,0,4000,3000;PU0,0;PD2000,500;",
       TPlotFrame::Page,
       {a4, {0, 0, 4000, 3000}}},
      {"nothing drawn", "IN;SP1;", TPlotFrame::Extents, {a4}},
      {"negative coordinates arrive whole",
       "IN;SP1;PA-2000,-1000;PD-500,300;",
       TPlotFrame::Extents,
       {{-2000, -1000, -500, 300}}},
      {"the page clips at the paper", "IN;SP1;PA-2000,-1000;PD-500,-300;", TPlotFrame::Page, {a4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(MeasureStandardPlot(Folder.Write("f.hpg", c.bytes), c.frame), c.pages);
  }
}

TEST_F(PlotFile, LabelsTakeTheirSizeFromSiAndSr) {
  struct Case {
    std::string size;
    double height, cell;  // pixels at 0.1 per unit
  };
  const std::vector<Case> cases = {
      {"SI1,2;", 80, 60},     // 2 cm high, a cell of 1.5 x 1 cm
      {"SI.25,.4;", 16, 15},  // small annotations
      {"SR2,4;", 28.8, 30},   // 4 % of 7200, 1.5 x 2 % of 10000
      {"", 10.8, 11.25},      // the default SR .75,1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Ink ink = DrawAtTenth("IN;SP1;" + c.size + "PA1000,1000;LBI    I\003");
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(ink.Height(), c.height, 1.5);
    EXPECT_NEAR(ink.Bottom + 1, 500, 1);  // the baseline at y 1000
    const auto runs = ink.ColumnRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1].first - runs[0].first, 5 * c.cell, 1.5);
  }
}

TEST_F(PlotFile, LabelsRunTheWayDiPoints) {
  struct Case {
    std::string direction;
    double axis;            // degrees on the bitmap, y downward
    double aheadX, aheadY;  // where the text lies from its start, on the bitmap
  };
  const std::vector<Case> cases = {
      {"DI1,0;", 0, 1, 0},    {"DI0,1;", 90, 0, -1}, {"DI-1,0;", 0, -1, 0},
      {"DI1,1;", -45, 1, -1}, {"DI;", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    const Ink ink = DrawAtTenth("IN;SP1;SI.3,.5;" + c.direction + "PA3000,3000;LBHHHHHHHH\003");
    ASSERT_FALSE(ink.Empty());
    double axis = ink.AxisDegrees();
    if (c.axis == 90 && axis < 0) axis += 180;
    EXPECT_NEAR(axis, c.axis, 3);
    EXPECT_GT((ink.CentreX() - 300) * c.aheadX + (ink.CentreY() - 300) * c.aheadY, 0);
  }
}

TEST_F(PlotFile, LoCentresALabelOnThePen) {
  const Ink ink = DrawAtTenth("IN;SP1;SI.5,1;LO5;PA3000,3000;LBHHHH\003");
  EXPECT_NEAR(ink.CentreX(), 300, 2);
  EXPECT_NEAR(ink.CentreY(), 300, 2);
}

TEST_F(PlotFile, AFileCutShortDrawsWhatCameBeforeAndRaises) {
  FBitmap.SetWidth(600);
  FBitmap.SetHeight(600);
  const AnsiString name =
      Folder.Write("cut.hpg", "IN;SP1;PA1000,1000;PD5000,1000;PU;PA1000,3000;LBUNFINISHED");
  std::string message;
  try {
    DrawStandardPlot(name, TPlotFrame::Extents, [&](std::size_t) {
      return TPageTarget{FBitmap.Canvas(), {0.1, 0, 600}, {}, {}};
    });
  } catch (const EInOutError& error) {
    message = error.Message;
  }
  EXPECT_NE(message.find("Read beyond end of file"), std::string::npos) << message;
  // The line along y 1000, on the pixel row below y 500 or the one above.
  EXPECT_GE(std::max(Darkness(FBitmap.Pixel(300, 499)), Darkness(FBitmap.Pixel(300, 500))), 128);
}

// Every page of a standard file, each fitted onto its own 400 x 300 bitmap,
// as PNG bytes.
using TDrawPages = std::function<void(const TBeginPage&)>;
std::vector<std::string> PagesAsPng(const std::vector<hpgl::Bounds>& boxes,
                                    const TDrawPages& draw) {
  std::vector<std::unique_ptr<TBitmap>> bitmaps;
  draw([&](std::size_t page) {
    auto& bitmap = bitmaps.emplace_back(std::make_unique<TBitmap>());
    bitmap->SetWidth(400);
    bitmap->SetHeight(300);
    return TPageTarget{bitmap->Canvas(), hpgl::FitInto(boxes.at(page), 400, 300, kFitMargin), {}, {}};
  });
  std::vector<std::string> pngs;
  for (const auto& bitmap : bitmaps) {
    EXPECT_FALSE(InkOf(*bitmap).Empty());
    EXPECT_TRUE(bitmap->SaveToPngBytes(pngs.emplace_back()));
  }
  return pngs;
}

TEST_F(PlotFile, ReadOnceAStandardFileDrawsAsReadingItAgainDraws) {
  // Three pages: pens, widths and line types changing on each and holding
  // across page ends, fills by either rule, hatching, a circle, labels
  // turned, centred and broken by CR, dots.
  const AnsiString name =
      Folder.Write("pages.hpg",
                   "IN;SP1;PW.5;LT2,3;PU0,0;PD4000,0,4000,3000;PU;SP2;LT;PA1000,1000;"
                   "PM0;PD2000,1000,2000,2000;PM1;PU1200,1200;PD1800,1200,1800,1800;PM2;FP;FP1;EP;"
                   "SI.3,.5;DI1,1;LBHELLO\003;PG;"
                   "SP3;LT4;PA500,500;PD5000,500;CI800;PU6000,1000;LO5;DI;LBPAGE 2\003;RA7000,2000;"
                   "FT3,100,45;WG500,0,90;PG;"
                   "WU0;PW.1;SP4;LT-2;PU0,0;PD300,300;PD300,300;LT;PU;PA2000,2000;PD;PA2000,2000;"
                   "SR2,4;ES.5;LBlabel\rnext\003;PU;");
  const std::vector<hpgl::Bounds> boxes = MeasureStandardPlot(name, TPlotFrame::Extents);
  ASSERT_EQ(boxes.size(), 3u);
  const std::vector<std::string> expected = PagesAsPng(
      boxes, [&](const TBeginPage& begin) { DrawStandardPlot(name, TPlotFrame::Extents, begin); });
  ASSERT_EQ(expected.size(), 3u);
  struct Case {
    const char* title;
    std::size_t limit;
    bool recorded;
  };
  const std::vector<Case> cases = {
      {"recorded", kPlotRecordingLimit, true},
      {"past the limit midway: read again", 2000, false},
      {"nothing recorded", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const int descriptors = OpenDescriptorCount();
    const TStandardPlot plot(name, TPlotFrame::Extents, c.limit);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);  // read and closed
    EXPECT_EQ(plot.Recorded(), c.recorded);
    EXPECT_EQ(plot.Pages(), boxes);
    const auto draw = [&](const TBeginPage& begin) { plot.Draw(begin); };
    EXPECT_EQ(PagesAsPng(plot.Pages(), draw), expected);
    EXPECT_EQ(PagesAsPng(plot.Pages(), draw), expected);  // once more, the same
  }
}

TEST_F(PlotFile, EachWayOfDrawingAFileOpensItOnce) {
  // Standard, with the dialect to be found from its head and a recording
  // that would pass a limit of 0; and the instrument's dialect.
  const AnsiString standard = Folder.Write("standard.plt", "IN;SC0,100,0,100;SP1;PU0,0;PD100,100;");
  const AnsiString plotix = Folder.Write("plotix.hpg", "IN;SP1;PU;PA100,100;PD;PA200,200;");
  struct Case {
    const char* title;
    const AnsiString& file;
    std::function<void(const AnsiString&)> draw;
  };
  std::int32_t penCycle = 0;
  const auto onto = [&](const AnsiString& name, TDialect dialect) {
    TBitmap bitmap;
    bitmap.SetWidth(100);
    bitmap.SetHeight(100);
    DrawPlotFile(name, bitmap.Canvas(), true, penCycle, 100, 100,
                 TPlotView{dialect, TPlotFrame::Extents, 0});
  };
  const std::vector<Case> cases = {
      {"auto, standard", standard, [&](const AnsiString& n) { onto(n, TDialect::Auto); }},
      {"auto, the instrument's", plotix, [&](const AnsiString& n) { onto(n, TDialect::Auto); }},
      {"standard", standard, [&](const AnsiString& n) { onto(n, TDialect::Standard); }},
      {"the instrument's", plotix, [&](const AnsiString& n) { onto(n, TDialect::Plotix); }},
      {"nothing recorded, drawn twice", standard,
       [&](const AnsiString& n) {
         const TStandardPlot plot(n, TPlotFrame::Extents, 0);
         ASSERT_FALSE(plot.Recorded());
         for (int i = 0; i < 2; ++i) plot.Draw([](std::size_t) { return TPageTarget{}; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    OpenCount opens(c.file);
    c.draw(c.file);
    EXPECT_EQ(opens.Take(), 1);
  }
}

// A file gets at most kMaxPlotPages pages: those after them are counted but
// never begun, whether drawn from the recording or read again.
TEST_F(PlotFile, PagesPastTheLimitAreCountedButNotDrawn) {
  // Each page a line of its own length, so a page drawn shows which it is.
  std::string bytes = "IN;SP1;";
  const std::size_t inFile = kMaxPlotPages + 7;
  for (std::size_t page = 0; page < inFile; ++page) {
    bytes += "PU0,0;PD" + std::to_string(100 + page) + ",0;PG;";
  }
  const AnsiString name = Folder.Write("many.hpg", bytes);
  struct Case {
    const char* title;
    std::size_t limit;
  };
  for (const Case& c : {Case{"recorded", kPlotRecordingLimit}, Case{"read again", 0}}) {
    SCOPED_TRACE(c.title);
    const TStandardPlot plot(name, TPlotFrame::Extents, c.limit);
    EXPECT_EQ(plot.PagesInFile(), inFile);
    ASSERT_EQ(plot.Pages().size(), kMaxPlotPages);
    EXPECT_EQ(plot.Pages().back(), (hpgl::Bounds{0, 0, 100.0 + kMaxPlotPages - 1, 0}));
    std::size_t begun = 0, last = 0;
    plot.Draw([&](std::size_t page) {
      ++begun;
      last = page;
      return TPageTarget{};
    });
    EXPECT_EQ(begun, kMaxPlotPages);
    EXPECT_EQ(last, kMaxPlotPages - 1);
  }
}

TEST_F(PlotFile, AStandardFileCutShortIsDrawnFromOneReadingAndThenRaises) {
  const AnsiString name =
      Folder.Write("cut.hpg", "IN;SP1;PA1000,1000;PD5000,1000;PU;PA1000,3000;LBUNFINISHED");
  for (const std::size_t limit : {kPlotRecordingLimit, std::size_t{0}}) {
    SCOPED_TRACE(limit);
    const int descriptors = OpenDescriptorCount();
    const TStandardPlot plot(name, TPlotFrame::Extents, limit);
    EXPECT_EQ(plot.Pages(), (std::vector<hpgl::Bounds>{{1000, 1000, 5000, 1000}}));
    FBitmap.SetWidth(0);  // white again
    FBitmap.SetWidth(600);
    FBitmap.SetHeight(600);
    std::string message;
    try {
      plot.Draw([&](std::size_t) { return TPageTarget{FBitmap.Canvas(), {0.1, 0, 600}, {}, {}}; });
    } catch (const EInOutError& error) {
      message = error.Message;
    }
    EXPECT_EQ(message, "Read beyond end of file: " + name);
    EXPECT_GE(std::max(Darkness(FBitmap.Pixel(300, 499)), Darkness(FBitmap.Pixel(300, 500))), 128);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }
  const AnsiString missing = Folder.Path.string() + "/missing.hpg";
  try {
    TStandardPlot plot(missing, TPlotFrame::Extents);
    ADD_FAILURE() << "a missing file was read";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.Message, "File not found: " + missing);
  }
}

TEST_F(PlotFile, TheWindowsPictureFitsTheChosenPage) {
  const AnsiString name = Folder.Write("pages.hpg", "IN;SP1;PU0,0;PD1000,0;PG;PU0,0;PD0,1000;PG;");
  struct Case {
    std::size_t page;
    bool wide;  // the page's ink is a horizontal line
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.page);
    TBitmap bitmap;
    bitmap.SetWidth(500);
    bitmap.SetHeight(500);
    std::int32_t cycle = 0;
    TPlotView view;
    view.Dialect = TDialect::Auto;
    view.Page = c.page;
    EXPECT_EQ(DrawPlotFile(name, bitmap.Canvas(), true, cycle, 500, 500, view), TDialect::Standard);
    const Ink ink = InkOf(bitmap);
    // Fitted with 2 % free on each side: 480 pixels long, centred, and the
    // default pen's 0.35 mm (14 units, 0.48 pixel each) wide with round ends.
    EXPECT_NEAR(c.wide ? ink.Width() : ink.Height(), 480 + 14 * 0.48, 1.5);
    EXPECT_NEAR(c.wide ? ink.Height() : ink.Width(), 14 * 0.48, 1.5);
    EXPECT_NEAR(c.wide ? ink.CentreY() : ink.CentreX(), 249.5, 1.5);
  }
}

TEST_F(PlotFile, TheInstrumentsPlotsDrawAsDrawHpglDrawsThem) {
  for (const char* example : {"ANALYZER.HPG", "SWEEP.HPG", "WAVEFORM.HPG"}) {
    SCOPED_TRACE(example);
    TBitmap expected, drawn;
    for (TBitmap* b : {&expected, &drawn}) {
      b->SetWidth(kPlotSize);
      b->SetHeight(kPlotSize);
    }
    std::int32_t cycleA = 0, cycleB = 0;
    DrawHpgl(Examples + "/" + example, expected.Canvas(), true, cycleA);
    TPlotView view;
    view.Dialect = TDialect::Auto;
    EXPECT_EQ(DrawPlotFile(Examples + "/" + example, drawn.Canvas(), true, cycleB, kPlotSize,
                           kPlotSize, view),
              TDialect::Plotix);
    std::string a, b;
    ASSERT_TRUE(expected.SaveToPngBytes(a));
    ASSERT_TRUE(drawn.SaveToPngBytes(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(cycleA, cycleB);
  }
}

// A part of a zoomed page drawn alone (a zoomed view, a pan's strip) shows
// what the whole page drawn there shows, though the paths that cannot reach
// it are left out.
TEST_F(PlotFile, APartOfAZoomedPageShowsWhatTheWholePageShowsThere) {
  const std::string hpgl =
      "IN;SP1;PW0.6;PU0,0;PD8000,0,8000,6000,0,6000,0,0;"
      "SP2;LT2,3;PU-4000,-3000;PD12000,9000;LT;PU200,5800;PD7800,200;"
      "SP3;PW1;PA4000,3000;CI1500;PU1000,1000;PD1500,4000,2500,1200,3000,5000;"
      "SP4;PW0.3;PU5000,4000;PD6500,4000,6500,5500,5000,5500,5000,4000;"
      "PU5200,4200;PM0;PD6300,4200,6300,5300,5200,5300,5200,4200;PM2;FT3,150,45;FP;EP;"
      "SP5;PW0.8;LT1,2;PU100,3000;PD7900,3100;LT;"
      "SP6;SI0.5,0.8;PU3600,5200;LBZOOMED LABEL\x03;DI0,1;PU7000,500;LBTURNED\x03;";
  const AnsiString name = Folder.Write("part.plt", hpgl);
  const TStandardPlot plot(name, TPlotFrame::Extents);
  const hpgl::Placement whole = hpgl::FitInto(plot.Pages()[0], 400, 300, kFitMargin);
  struct Case {
    const char* name;
    double zoom;
    hpgl::Point centre;  // the plotter point at the canvas's centre
  };
  const std::vector<Case> cases = {
      {"centre", 6, {4000, 3000}},
      {"where the frame turns", 8, {0, 6000}},
      {"labels and hatching", 5, {5700, 4800}},
      {"a strip", 12, {2000, 2500}},
      {"whole", 1, {4000, 3000}},
  };
  const auto draw = [&](const Case& c, bool part) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(400);
    bitmap->SetHeight(c.name == std::string("a strip") ? 48 : 300);
    TPageTarget target;
    target.Canvas = bitmap->Canvas();
    const hpgl::Point at = whole.Map(c.centre);
    target.Placement = {whole.scale * c.zoom,
                        (whole.offsetX - at.x) * c.zoom + bitmap->Width() / 2.0,
                        (whole.offsetY - at.y) * c.zoom + bitmap->Height() / 2.0};
    if (part) {
      target.Visible = hpgl::Bounds{0, 0, double(bitmap->Width()), double(bitmap->Height())};
      plot.DrawPart(0, target);
    } else {
      plot.Draw([&](std::size_t page) { return page == 0 ? target : TPageTarget{}; });
    }
    return bitmap;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto all = draw(c, false);
    const auto part = draw(c, true);
    int ink = 0, differences = 0;
    for (int y = 0; y < all->Height(); ++y) {
      for (int x = 0; x < all->Width(); ++x) {
        ink += all->Pixel(x, y) != clWhite;
        differences += all->Pixel(x, y) != part->Pixel(x, y);
      }
    }
    EXPECT_GT(ink, all->Width() * all->Height() / 200);
    EXPECT_EQ(differences, 0);
  }
}

// The instrument's plots drawn at a view's resolution: at scale 1 the very
// pixels of the 500 x 500 bitmap; enlarged, each line where the enlarged
// bitmap has it yet one pixel wide, labels set at the enlarged size, and the
// caller's pen cycle moved on as a display moves it.
TEST_F(PlotFile, TheInstrumentsPlotsDrawnEnlargedKeepTheirPlacesAndThinLines) {
  // Two SP2 pens (two colours of the cycle), a dotted line, a label.
  const std::string lines =
      "SP2;PU;PA600,300;PD;PA2400,300,2400,1300,600,1300,600,300;PU;SP2;LT1;PA600,800;PD;"
      "PA2400,800;PU;LT;SP1;PA900,400;PD;PA2100,1200;PU;";
  const std::string label = "SP1;LBREF -30.0 dBm\003;";
  const auto draw = [&](const std::string& hpgl, double scale, int size, std::int32_t& cycle) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(size);
    bitmap->SetHeight(size);
    const TPlotBytes bytes = TPlotBytes::Read(Folder.Write("plot.hpg", hpgl));
    if (scale == 0) {
      DrawHpgl(bytes, bitmap->Canvas(), true, cycle);
    } else {
      DrawHpglScaled(bytes, bitmap->Canvas(), scale, scale == 1 ? 0 : 7, scale == 1 ? 0 : 11,
                     cycle);
    }
    return bitmap;
  };
  const auto ink = [](TBitmap& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) count += b.Pixel(x, y) != clWhite;
    }
    return count;
  };
  for (const std::string& hpgl : {lines, label, lines + label}) {
    std::int32_t cycleA = 3, cycleB = 3;
    const auto bitmap = draw(hpgl, 0, kPlotSize, cycleA);
    const auto same = draw(hpgl, 1, kPlotSize, cycleB);
    std::string a, b;
    ASSERT_TRUE(bitmap->SaveToPngBytes(a));
    ASSERT_TRUE(same->SaveToPngBytes(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(cycleA, cycleB);
  }

  constexpr int kScale = 3;
  std::int32_t cycle = 0, cycleScaled = 0;
  const auto bitmap = draw(lines, 0, kPlotSize, cycle);
  const auto scaled = draw(lines, kScale, kScale * kPlotSize + 20, cycleScaled);
  EXPECT_EQ(cycle, cycleScaled);
  int lineInk = 0;
  for (int y = 0; y < kPlotSize; ++y) {
    for (int x = 0; x < kPlotSize; ++x) {
      const TColor c = bitmap->Pixel(x, y);
      if (c == clWhite) continue;
      ++lineInk;
      // The same colour where the enlarged bitmap shows this pixel.
      bool found = false;
      for (int v = 11 + kScale * y - 1; v <= 11 + kScale * y + kScale && !found; ++v) {
        for (int u = 7 + kScale * x - 1; u <= 7 + kScale * x + kScale && !found; ++u) {
          found = scaled->Pixel(u, v) == c;
        }
      }
      EXPECT_TRUE(found) << x << "," << y;
      if (!found) return;
    }
  }
  // One pixel wide: about kScale times the ink, not kScale squared.
  const int scaledInk = ink(*scaled, 0, 0, scaled->Width(), scaled->Height());
  EXPECT_GT(scaledInk, 2 * lineInk);
  EXPECT_LT(scaledInk, 4 * lineInk);

  // The label is set at three times its height, where the enlarged bitmap has it.
  std::int32_t c1 = 0, c2 = 0;
  const auto small = draw(label, 0, kPlotSize, c1);
  const auto large = draw(label, kScale, kScale * kPlotSize + 20, c2);
  const auto rows = [&](TBitmap& b) {
    int first = -1, last = -1;
    for (int y = 0; y < b.Height(); ++y) {
      if (ink(b, 0, y, b.Width(), y + 1) == 0) continue;
      if (first < 0) first = y;
      last = y;
    }
    return std::pair<int, int>(first, last);
  };
  const auto [smallTop, smallBottom] = rows(*small);
  const auto [largeTop, largeBottom] = rows(*large);
  ASSERT_GE(smallTop, 0);
  EXPECT_NEAR(largeTop, 11 + kScale * smallTop, 2 * kScale);
  EXPECT_NEAR(largeBottom - largeTop + 1, kScale * (smallBottom - smallTop + 1), 2 * kScale);
}

}  // namespace
