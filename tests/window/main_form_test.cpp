// The main window in-process on the offscreen platform: its stored layout,
// and the display, print and clear commands with their dialogs answered.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/printers.h"
#include "tests/window/main_form_test_support.h"

namespace {

using namespace window_test;

// Screen mapping: plot (600, 1000) -> (50, 100), (2400, 1000) -> (350, 100).
const std::string kBlueRow100 = "SP2;PU;PA600,1000;PD;PA2400,1000;";
// Plot y 1250 lands on row 50, since (1500 - 1250) / 5 = 50, so this line and kBlueRow100 can
// share a bitmap without touching. Both select pen 2, yet the colour depends on how far the pen
// cycle has moved: lime when drawn second.
const std::string kPen2Row50 = "SP2;PU;PA600,1250;PD;PA2400,1250;";
// A green line from (50, 250) to (490, 250): beyond what the window shows.
const std::string kWideGreen = "SP1;PU;PA600,250;PD;PA3240,250;";
// Printer mapping: two green lines from x 700 to 1500, at y 600 and 1400.
const std::string kPrintTwoLines =
    "SP1;PU;PA1000,1000;PD;PA2000,1000;PU;PA1000,200;PD;PA2000,200;";

// A bitmap without pixels also counts as white, so a test that cares about the size has to check
// it separately.
bool AllWhite(const TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) != clWhite) return false;
    }
  }
  return true;
}

// Number of pixels that differ; -1 when the sizes differ.
int Differences(const TBitmap& a, const TBitmap& b) {
  // Sizes are compared first so that no pixel of b is asked for outside its bounds. The -1 also
  // makes a check for 0 differences fail when the sizes differ.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int count = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) count += a.Pixel(x, y) != b.Pixel(x, y);
  }
  return count;
}

// Pixels [from, to) of a bitmap row that have the colour.
int RunOf(const TBitmap& bitmap, int row, int from, int to, TColor colour) {
  // Counts matches wherever they lie in the range, contiguous or not. A test that cares where a
  // line ends checks the neighbouring pixels as well.
  int count = 0;
  for (int x = from; x < to; ++x) count += bitmap.Pixel(x, row) == colour;
  return count;
}

// Drives the window through its buttons. The dialog's answer is arranged before the click, and
// results are read right after it: the bitmaps, the clipboard, the printed PDF and the messages
// gathered in errors_.
class MainFormTest : public FormTest {
 protected:
  fs::path PlotFile(const std::string& name, const std::string& bytes) {
    const fs::path path = prefix_.CaptureFolder() / name;
    WriteBytes(path, bytes);
    return path;
  }

  void Display(const fs::path& file) {
    // The answer has to be in place before the click, because the dialog comes up while the click
    // is being handled.
    ChooseFile(file);
    Form1->Button1->Click();
  }

  void Print(const fs::path& pdf) {
    PrintToPdf(pdf);
    Form1->Button3->Click();
  }

  // What the clipboard holds, as a bitmap.
  static std::unique_ptr<TBitmap> ClipboardBitmap() {
    // The caller owns the returned bitmap. Taken before a command, it serves as the reference for
    // what the clipboard should still hold afterwards.
    auto copy = std::make_unique<TBitmap>();
    Clipboard()->GetBitmap(copy.get());
    return copy;
  }
};

// ---- Start-up ---------------------------------------------------------------

struct ControlCase {
  const char* name;
  int left, top, width, height;
  const char* caption;
  int tabOrder;
};

// The label has no row here: its size follows its caption and font, so a test of its own covers
// it. Image1 expects -1 because it has no place in the tab order.
const ControlCase kControls[] = {
    {"Button1", 8, 416, 81, 25, "データ表示", 0},
    {"Button2", 112, 416, 75, 25, "データ受信", 1},
    {"Button3", 208, 416, 49, 25, "印刷", 2},
    {"Button4", 280, 416, 75, 25, "画面消去", 3},
    {"Image1", 8, 8, 369, 369, "", -1},
};

TControl* ControlNamed(const std::string& name) {
  if (name == "Button1") return Form1->Button1;
  if (name == "Button2") return Form1->Button2;
  if (name == "Button3") return Form1->Button3;
  if (name == "Button4") return Form1->Button4;
  if (name == "Image1") return Form1->Image1;
  // Any name not matched above gives the label; no row of kControls relies on this.
  return Form1->Label1;
}

TEST_F(MainFormTest, ControlsTakeTheirStoredPlacesCaptionsAndTabOrder) {
  for (const ControlCase& c : kControls) {
    // The same expectations run for each row, so the trace puts the control's name into a failure
    // message.
    SCOPED_TRACE(c.name);
    TControl* control = ControlNamed(c.name);
    // Stops the test here, since the lines below dereference the control.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Parent(), Form1);
    EXPECT_EQ(control->Left(), c.left);
    EXPECT_EQ(control->Top(), c.top);
    EXPECT_EQ(control->Width(), c.width);
    EXPECT_EQ(control->Height(), c.height);
    EXPECT_EQ(control->Caption(), c.caption);
    EXPECT_EQ(control->TabOrder(), c.tabOrder);
    EXPECT_TRUE(control->ParentFont);
    // The widget is where the control says.
    QWidget* widget = WidgetOf(control);
    EXPECT_EQ(widget->geometry(), QRect(c.left, c.top, c.width, c.height));
  }
}

TEST_F(MainFormTest, WindowHasItsCaptionPlaceColourAndFont) {
  EXPECT_EQ(Form1->Caption(), "PLOTIX Disp");
  EXPECT_EQ(Form1->Left(), 217);
  EXPECT_EQ(Form1->Top(), 57);
  EXPECT_EQ(Form1->Width(), 390);
  EXPECT_EQ(Form1->Height(), 474);
  EXPECT_EQ(Form1->Color(), clBtnFace);
  EXPECT_EQ(Form1->Font()->Charset, SHIFTJIS_CHARSET);
  EXPECT_EQ(Form1->Font()->Color, clWindowText);
  // A negative height gives the character height in pixels, without the internal leading; a
  // positive one would mean the whole cell.
  EXPECT_EQ(Form1->Font()->Height(), -12);
  EXPECT_EQ(Form1->Font()->Name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(WidgetOf(Form1)->windowTitle(), QString("PLOTIX Disp"));
}

TEST_F(MainFormTest, LabelStartsWithTwentySixBlanksAndSizesItself) {
  EXPECT_EQ(Form1->Label1->Caption(), std::string(26, ' '));
  EXPECT_TRUE(Form1->Label1->AutoSize());
  EXPECT_EQ(Form1->Label1->Left(), 16);
  EXPECT_EQ(Form1->Label1->Top(), 392);
  // Known divergence: the stored 104 x 12 is the blanks' size in the original
  // Gothic; the substitute has narrower blanks and a longer descent. The label
  // takes its caption's size in the window's font all the same.
  EXPECT_EQ(Form1->Label1->Width(), Form1->Canvas()->TextWidth(std::string(26, ' ')));
  // One pixel of tolerance absorbs the substitute font's different descent.
  EXPECT_NEAR(Form1->Label1->Height(), 12, 1);
  // Doubling the blanks must widen the label, which shows that it resizes on a caption change and
  // not just at creation.
  const int blanksWidth = Form1->Label1->Width();
  Form1->Label1->SetCaption(std::string(52, ' '));
  EXPECT_GT(Form1->Label1->Width(), blanksWidth);
}

TEST_F(MainFormTest, ComponentsAreCreatedInTheStoredOrder) {
  // The lists are compared by pointer and position, so a missing, extra or reordered component
  // fails.
  const std::vector<TComponent*> expected = {
      Form1->Image1,      Form1->Label1, Form1->Button1,     Form1->Button2, Form1->Button3,
      Form1->Button4, Form1->OpenDialog1, Form1->CommX1, Form1->PrintDialog1};
  EXPECT_EQ(Form1->Components(), expected);
}

TEST_F(MainFormTest, NonVisualComponentsKeepTheirDefaults) {
  EXPECT_EQ(Form1->OpenDialog1->Options, ofHideReadOnly | ofEnableSizing);
  // An invalid handle means the port is not opened merely by creating the window.
  EXPECT_EQ(Form1->CommX1->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Form1->CommX1->PortNo(), 1);
  EXPECT_EQ(Form1->CommX1->BitRate(), 9600);
  EXPECT_EQ(Form1->CommX1->FlowCtrl(), cfcRtsCts);
  EXPECT_EQ(Form1->CommX1->BufLenReceive(), 2048);
}

TEST_F(MainFormTest, StartsWithAWhitePlotAndNoFile) {
  EXPECT_EQ(PlotFileName, "");
  EXPECT_EQ(PenCycle, 0);
  ASSERT_NE(PlotBitmap, nullptr);
  EXPECT_EQ(PlotBitmap->Width(), 500);
  EXPECT_EQ(PlotBitmap->Height(), 500);
  EXPECT_TRUE(AllWhite(*PlotBitmap));
  // The image holds a copy of its own: drawing on the plot does not show.
  TBitmap* shown = Form1->Image1->Picture()->Bitmap();
  ASSERT_NE(shown, PlotBitmap);
  EXPECT_EQ(shown->Width(), 500);
  PlotBitmap->Canvas()->FillRect(TRect{0, 0, 10, 10});
  // The red line on row 5 makes the plot differ from white. If the image shared the plot's pixels,
  // the last check would find the red.
  PlotBitmap->Canvas()->Pen()->Color = clRed;
  PlotBitmap->Canvas()->MoveTo(0, 5);
  PlotBitmap->Canvas()->LineTo(20, 5);
  EXPECT_TRUE(AllWhite(*shown));
}

// ---- Display ----------------------------------------------------------------

TEST_F(MainFormTest, DisplayDrawsTheChosenFileShowsItAndCopiesIt) {
  const fs::path file = PlotFile("2403051407.HPG", kBlueRow100);
  Display(file);

  // The streamed front() is evaluated only when the expectation fails, which is when errors_ has
  // an element, so it is never called on an empty list.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Form1->OpenDialog1->Filter, "HPGLファイル|*.HPG|HP-GL|*.hpg;*.hpgl;*.plt|すべてのファイル|*.*");
  EXPECT_EQ(Form1->OpenDialog1->InitialDir, "c:\\PLOTIX");
  EXPECT_EQ(PlotFileName, file.string());
  EXPECT_EQ(Form1->Label1->Caption(), file.string());
  EXPECT_EQ(Form1->Button1->Caption(), "データ表示");
  // x 600 gives 600 / 6 - 50 = 50 and x 2400 gives 350. The line leaves out its end point, so 300
  // pixels are blue, and the two checks below pin both ends.
  EXPECT_EQ(RunOf(*PlotBitmap, 100, 0, 500, clBlue), 300);  // x 50..349
  EXPECT_EQ(PlotBitmap->Pixel(49, 100), clWhite);
  EXPECT_EQ(PlotBitmap->Pixel(350, 100), clWhite);
  // The file's single SP2 moved the cycle from 0 to 1.
  EXPECT_EQ(PenCycle, 1);
  EXPECT_EQ(Differences(*Form1->Image1->Picture()->Bitmap(), *PlotBitmap), 0);
  EXPECT_EQ(Differences(*ClipboardBitmap(), *PlotBitmap), 0);
}

TEST_F(MainFormTest, CancelledDisplayChangesNothing) {
  // A first display gives the cancelled one a name, a picture and clipboard contents that it could
  // wrongly change.
  const fs::path first = PlotFile("first.HPG", kBlueRow100);
  Display(first);
  const auto clipboardBefore = ClipboardBitmap();
  TBitmap plotBefore;
  plotBefore.Assign(PlotBitmap);

  CancelDialog();
  Form1->Button1->Click();

  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(PlotFileName, first.string());
  EXPECT_EQ(Form1->Label1->Caption(), first.string());
  EXPECT_EQ(Differences(*PlotBitmap, plotBefore), 0);
  EXPECT_EQ(Differences(*Form1->Image1->Picture()->Bitmap(), plotBefore), 0);
  EXPECT_EQ(Differences(*ClipboardBitmap(), *clipboardBefore), 0);
  // Drawing the first file again would have moved the cycle to 2 and turned row 100 lime, so this
  // also shows that nothing was redrawn.
  EXPECT_EQ(PenCycle, 1);
}

TEST_F(MainFormTest, CancelledFirstDisplayLeavesTheStartState) {
  CancelDialog();
  Form1->Button1->Click();
  EXPECT_EQ(PlotFileName, "");
  EXPECT_EQ(Form1->Label1->Caption(), std::string(26, ' '));
  EXPECT_TRUE(AllWhite(*PlotBitmap));
}

TEST_F(MainFormTest, SecondDisplayDrawsOverTheFirstAndContinuesTheColours) {
  Display(PlotFile("a.HPG", kBlueRow100));
  Display(PlotFile("b.HPG", kPen2Row50));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(RunOf(*PlotBitmap, 100, 0, 500, clBlue), 300);  // the first stays
  // Pen 2 again, but the cycle stood at 1 when this file was drawn, so the line is lime where the
  // first one was blue.
  EXPECT_EQ(RunOf(*PlotBitmap, 50, 0, 500, clLime), 300);   // the cycle goes on
  EXPECT_EQ(PenCycle, 2);
  EXPECT_EQ(Differences(*Form1->Image1->Picture()->Bitmap(), *PlotBitmap), 0);
}

TEST_F(MainFormTest, WindowShowsTheTopLeftOfThePlotAndTheClipboardAllOfIt) {
  Display(PlotFile("wide.HPG", kWideGreen));
  // 3240 / 6 - 50 = 490, and the end point is left out, so 490 - 50 = 440 pixels. The rest of the
  // test needs a line that runs past the 369 columns of the window, hence the assertion.
  ASSERT_EQ(RunOf(*PlotBitmap, 250, 0, 500, clGreen), 440);  // x 50..489

  // Grabs what the widget paints, not the bitmap behind it, so scaling or an offset in the
  // painting would show.
  const QImage shown = Grab(Form1->Image1);
  ASSERT_EQ(shown.size(), QSize(369, 369));
  // Mismatches are counted and checked once; an expectation for each of the 136161 pixels could
  // flood the output.
  int mismatches = 0;
  for (int y = 0; y < 369; ++y) {
    for (int x = 0; x < 369; ++x) mismatches += ToTColor(shown.pixel(x, y)) != PlotBitmap->Pixel(x, y);
  }
  EXPECT_EQ(mismatches, 0);

  const auto copy = ClipboardBitmap();
  EXPECT_EQ(copy->Width(), 500);
  EXPECT_EQ(copy->Height(), 500);
  EXPECT_EQ(Differences(*copy, *PlotBitmap), 0);
  // Column 489 holds the last pixel of the line, well outside the visible part, so the clipboard
  // cannot have been filled from the window's view.
  EXPECT_EQ(copy->Pixel(489, 250), clGreen);
}

// ---- Clear ------------------------------------------------------------------

TEST_F(MainFormTest, ClearWhitensThePlotAndResetsTheColours) {
  const fs::path file = PlotFile("a.HPG", kBlueRow100);
  Display(file);
  Form1->Button4->Click();
  EXPECT_TRUE(AllWhite(*PlotBitmap));
  EXPECT_TRUE(AllWhite(*Form1->Image1->Picture()->Bitmap()));
  EXPECT_EQ(PenCycle, 0);
  // The chosen file survives a clear because printing draws from the file, not from the bitmap.
  EXPECT_EQ(PlotFileName, file.string());
  EXPECT_EQ(Form1->Label1->Caption(), file.string());
  // The clipboard keeps the last display.
  EXPECT_EQ(ClipboardBitmap()->Pixel(100, 100), clBlue);
}

TEST_F(MainFormTest, ClearRightAfterStartKeepsTheWhitePlot) {
  Form1->Button4->Click();
  EXPECT_TRUE(AllWhite(*PlotBitmap));
  EXPECT_EQ(PenCycle, 0);
  EXPECT_TRUE(errors_.empty());
}

// ---- Print ------------------------------------------------------------------

// Rows of a page image that hold green ink, grouped into bands.
struct InkBand {
  // All four edges are inclusive: a band one row high has top equal to bottom. Left and right are
  // the outermost ink over all its rows.
  int top, bottom, left, right;
};
// Scans downward and extends the current band while consecutive rows hold ink. With ink on rows
// 10, 11 and 13 it returns two bands, 10 to 11 and 13 to 13.
std::vector<InkBand> GreenBands(const QImage& page) {
  std::vector<InkBand> bands;
  bool inBand = false;
  for (int y = 0; y < page.height(); ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      // Takes solid green and leaves out pale edge pixels. Green (0, 128, 0) passes; blended half
      // with white it becomes about (128, 192, 128) and fails on red and blue.
      if (qGreen(p) > 96 && qRed(p) < 96 && qBlue(p) < 96) {
        if (left < 0) left = x;
        right = x;
      }
    }
    if (left >= 0) {
      // The band is pushed before back() is used, and inBand is true only after an earlier push,
      // so the vector is never empty there.
      if (!inBand) bands.push_back({y, y, left, right});
      InkBand& band = bands.back();
      band.bottom = y;
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
    }
    // Set after the row is handled, since the test above needs the state of the previous row.
    inBand = left >= 0;
  }
  return bands;
}

TEST_F(MainFormTest, PrintDrawsTheLastChosenFileOnOnePage) {
  Display(PlotFile("p.HPG", kPrintTwoLines));
  Form1->Button4->Click();  // a cleared window still prints the file
  const fs::path pdf = prefix_.Root() / "print.pdf";
  Print(pdf);

  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_FALSE(Printer()->Printing());
  ASSERT_EQ(PdfPages(pdf), 1);
  // At 72 dpi a printer dot is a fifth of a pixel: the lines are 160 pixels
  // long and 160 pixels apart, wherever the printable area begins.
  const std::vector<InkBand> bands = GreenBands(PdfPage(pdf, 72));
  // Asserted because the lines below index both bands.
  ASSERT_EQ(bands.size(), 2u);
  // The lines are 1400 - 600 = 800 dots apart, and 800 / 5 = 160 pixels. The tolerance covers
  // rounding when the page is rendered.
  EXPECT_NEAR(bands[1].top - bands[0].top, 160, 2);
  for (const InkBand& band : bands) {
    EXPECT_NEAR(band.right - band.left, 160, 3);
    EXPECT_LE(band.bottom - band.top, 2);
  }
  // Both lines start at printer x 700, so their left edges must agree exactly, whatever the page
  // margin adds.
  EXPECT_EQ(bands[0].left, bands[1].left);
}

TEST_F(MainFormTest, CancelledPrintPrintsNothing) {
  Display(PlotFile("p.HPG", kPrintTwoLines));
  // A value set by hand shows whether printing touches the cycle before the dialog is confirmed.
  PenCycle = 3;
  CancelDialog();
  Form1->Button3->Click();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(PenCycle, 3);
  EXPECT_FALSE(Printer()->Printing());
}

// A print that cannot draw leaves no page and no open job behind; the next
// print works.
struct FailingPrintCase {
  const char* name;
  const char* plot;  // nullptr: print before any display
  const char* messageFragment;
};

class FailingPrintTest : public MainFormTest,
                         public ::testing::WithParamInterface<FailingPrintCase> {};

TEST_P(FailingPrintTest, AbortsItsJobAndTheNextPrintWorks) {
  const FailingPrintCase& c = GetParam();
  if (c.plot != nullptr) {
    // A failed display still leaves the bad file as the chosen one, which is what the print below
    // then tries to draw.
    Display(PlotFile("bad.HPG", c.plot));
    // Emptied so that the count after the print covers the print's own message alone.
    errors_.clear();  // the display failed the same way
  }
  const fs::path failed = prefix_.Root() / "failed.pdf";
  Print(failed);

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find(c.messageFragment), std::string::npos) << errors_[0];
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(PdfPages(failed), 0);

  Display(PlotFile("good.HPG", kPrintTwoLines));
  const fs::path good = prefix_.Root() / "good.pdf";
  Print(good);
  // The list is not emptied after the failure, so a count still at 1 means that neither the good
  // display nor its print reported anything.
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(PdfPages(good), 1);
}

// ShortFile stops inside a number with no terminator after it; BadNumber has nothing between the
// comma and the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingPrintTest,
    ::testing::Values(FailingPrintCase{"BeforeAnyDisplay", nullptr, "File not found"},
                      FailingPrintCase{"ShortFile", "SP1;PU;PA1000,1000;PD;PA20", "Read beyond end of file"},
                      FailingPrintCase{"BadNumber", "SP1;PA10,;", "not a valid integer"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A display that fails ---------------------------------------------------

struct FailingDisplayCase {
  const char* name;
  const char* plot;  // nullptr: a name that does not exist
};

class FailingDisplayTest : public MainFormTest,
                           public ::testing::WithParamInterface<FailingDisplayCase> {};

// The file name and the label change to the bad file even though drawing fails, while the image
// and the clipboard are updated only by a display that succeeds.
TEST_P(FailingDisplayTest, ShowsTheErrorAndLeavesImageAndClipboard) {
  const FailingDisplayCase& c = GetParam();
  Display(PlotFile("first.HPG", kBlueRow100));
  const auto clipboardBefore = ClipboardBitmap();

  // The missing file is only named, never written; the dialog's answer can still point to it.
  const fs::path bad = c.plot != nullptr ? PlotFile("bad.HPG", c.plot)
                                         : prefix_.CaptureFolder() / "missing.HPG";
  Display(bad);

  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(Form1->Button1->Caption(), "データ表示");
  EXPECT_EQ(PlotFileName, bad.string());
  EXPECT_EQ(Form1->Label1->Caption(), bad.string());
  // The window and the clipboard still show the first plot only.
  EXPECT_EQ(RunOf(*Form1->Image1->Picture()->Bitmap(), 250, 0, 500, clGreen), 0);
  EXPECT_EQ(RunOf(*Form1->Image1->Picture()->Bitmap(), 100, 0, 500, clBlue), 300);
  EXPECT_EQ(Differences(*ClipboardBitmap(), *clipboardBefore), 0);

  // Clear, then a good file: only the good file shows.
  Form1->Button4->Click();
  // The failed file may have left its partial line in the plot bitmap, though not in the window,
  // so the clear has to come before this display for the counts below to belong to the good file
  // alone.
  Display(PlotFile("good.HPG", kWideGreen));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(RunOf(*PlotBitmap, 100, 0, 500, clBlue), 0);
  EXPECT_EQ(RunOf(*PlotBitmap, 250, 0, 500, clGreen), 440);
  EXPECT_EQ(Differences(*ClipboardBitmap(), *PlotBitmap), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingDisplayTest,
    ::testing::Values(
        // The green line is drawn into the plot before the file runs out.
        FailingDisplayCase{"ShortFile", "SP1;PU;PA600,250;PD;PA3240,250;PA30"},
        FailingDisplayCase{"BadNumber", "SP1;PU;PA600,250;PD;PA3240,250;PA1,,2;"},
        FailingDisplayCase{"MissingFile", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
