// The plot view of "全体表示", in process on the offscreen platform: a
// standard file drawn as plotix-render draws a PNG of the view's size, zoom
// and its way back, pans that draw only strips yet show what a whole
// drawing shows, pages, the plots of the run, the overlay, and the window's
// remembered size.
#include <gtest/gtest.h>

#include <QTest>

#include <set>

#include "tests/window/main_form_test_support.h"

namespace {

using namespace window_test;

// Two pages: a framed label and a diagonal, then a circle with a dashed line.
const std::string kTwoPages =
    "IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;PU600,4000;SI0.4,0.6;LBREF -30.0 dBm\x03;"
    "PU0,0;PD8000,6000;SP2;PU1000,5000;PD7000,1000;PG;"
    "SP3;PU4000,3000;CI2500;LT2,4;PU0,0;PD8000,6000;PG;";
// Another screen of the same size: its trace lower.
const std::string kOtherScreen =
    "IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;SP2;PU1000,3000;PD7000,500;";

// TColor keeps red in its low byte, then green, then blue, so 0x0000FF becomes qRgb(255, 0, 0).
// The result is a copy in Format_RGB32, the format Rendered also returns, so pixels of the two can
// be compared directly.
QImage ToImage(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor c = bitmap.Pixel(x, y);
      image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  }
  return image;
}

// Counts the pixels that differ. Images of unequal size give -1, which fails both a check for 0
// and a check for more than some number, so a wrong size can't pass as a match or as a change.
int Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

// Counts the pixels that are not exactly white, the paper's colour here.
int Ink(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != qRgb(255, 255, 255);
  }
  return count;
}

// The distinct colours without the white paper. Being a set, it says nothing about where or how
// often a colour occurs, so a picture of the view's size can be compared with the 500 x 500
// bitmap.
std::set<QRgb> Colours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  colours.erase(qRgb(255, 255, 255));
  return colours;
}

// Each test starts with the standard dialect, the fit view on and a form of 700 x 560. The
// expected view width below depends on that 700.
class PlotViewTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    WriteBytes(prefix_.Root() / "plotix-disp.ini", "[Display]\nDialect=standard\n");
    Form1->SetFitView(true);
    Form1->SetBounds(Form1->Left(), Form1->Top(), 700, 560);
    Application->ProcessMessages();
  }
  fs::path PlotFile(const std::string& name, const std::string& bytes) {
    const fs::path path = prefix_.CaptureFolder() / name;
    WriteBytes(path, bytes);
    return path;
  }
  // What the view shows now.
  static QImage Shown() {
    // Pending messages go first, so that a resize or a key's effect has arrived before Render
    // brings the picture up to date. The returned image is a copy, so one kept from an earlier
    // call stays as it was when the view draws again.
    Application->ProcessMessages();
    Form1->View1->Render();
    return ToImage(*Form1->View1->Shown());
  }
  // plotix-render's PNG of the file's page at the view's size.
  QImage Rendered(const fs::path& file, int page) {
    const fs::path out = prefix_.Root() / "rendered.png";
    // Taken from the view as it is now: if the size changed between this call and Shown,
    // Differences would return -1.
    const std::string size =
        std::to_string(Form1->View1->Width()) + "x" + std::to_string(Form1->View1->Height());
    // Qualified because testing::Test has a member named Run, which an unqualified call inside the
    // fixture would find first.
    window_test::Run(std::string(PLOTIX_RENDER_PATH) + " -q --dialect standard --size " + size +
                     " " + file.string() + " " + out.string());
    // Pages count from 0 here but from 1 in the file names, and the first has no number: page 0 is
    // rendered.png, page 1 is rendered-2.png.
    const fs::path png =
        page == 0 ? out : prefix_.Root() / ("rendered-" + std::to_string(page + 1) + ".png");
    // A PNG that can't be loaded gives a null image, whose size matches no view, so Differences
    // reports -1 for it.
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }
  // The key goes to the form's widget, not to the view, so this tests the window's own key
  // handling.
  static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(WidgetOf(Form1), static_cast<Qt::Key>(key), modifiers);
    Application->ProcessMessages();
  }
};

TEST_F(PlotViewTest, AStandardFileIsDrawnAsPlotixRenderDrawsItAtTheViewsSize) {
  const fs::path file = PlotFile("two.plt", kTwoPages);
  Form1->DisplayPlotFile(file.string());
  ASSERT_TRUE(Form1->ViewShown());
  EXPECT_TRUE(Form1->View1->Visible());
  EXPECT_FALSE(Form1->Image1->Visible());
  // The view is 390 - 369 = 21 pixels narrower than the form: 679 at a width of 700.
  EXPECT_EQ(Form1->View1->Width(), 700 - 390 + 369);
  const QImage rendered = Rendered(file, 0);
  ASSERT_FALSE(rendered.isNull());
  EXPECT_EQ(Differences(Shown(), rendered), 0);
  EXPECT_EQ(Form1->Label1->Caption(), "two.plt  1 / 2");
  // The 500 x 500 bitmap is still made, as the clipboard's copy.
  EXPECT_GT(Ink(ToImage(*PlotBitmap)), 0);
}

TEST_F(PlotViewTest, ZoomChangesThePictureAndTheWholePageComesBackExactly) {
  Form1->DisplayPlotFile(PlotFile("two.plt", kTwoPages).string());
  const QImage first = Shown();
  Key(Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Form1->View1->Zoom(), TZoomView::kZoomStep);
  const QImage zoomed = Shown();
  // A threshold well above 0, so that a few stray pixels don't count as a zoomed picture.
  EXPECT_GT(Differences(zoomed, first), 1000);
  // Ctrl with the equals key zooms in as Ctrl with plus does, so two steps multiply: the zoom is
  // now the step squared.
  Key(Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Form1->View1->Zoom(), TZoomView::kZoomStep * TZoomView::kZoomStep);
  Key(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(Form1->View1->Zoom(), TZoomView::kZoomStep);
  Key(Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(Form1->View1->Zoom(), 1);
  EXPECT_EQ(Differences(Shown(), first), 0);
  // One plotter unit can be looked at.
  Form1->View1->SetZoom(1e9);
  EXPECT_GE(Form1->View1->Zoom(), 100);
  // Fit scale times zoom is the pixels per plotter unit. In a view 679 wide, 8000 units fit at no
  // more than about 0.085 pixels each, so 16 pixels per unit takes a zoom of about 189 or more.
  EXPECT_GE(Form1->View1->Zoom() * hpgl::FitInto({0, 0, 8000, 6000}, Form1->View1->Width(),
                                                 Form1->View1->Height(), kFitMargin)
                                       .scale,
            16);
}

// A pan moves the pixels and draws the strips that come into view: the
// result is what drawing the whole view there shows.
struct PanCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  // Pixels added to the scroll position: positive goes right and down.
  int dx, dy;
};
// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one PlotViewTest already has.
class PlotViewPanTest : public PlotViewTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PlotViewPanTest, StripsShowWhatAWholeDrawingShows) {
  const PanCase& c = GetParam();
  Form1->DisplayPlotFile(PlotFile("two.plt", kTwoPages).string());
  // Enlarged so that there is room to scroll each way; the checks after ScrollBy fail if an edge
  // of the page cuts a step short.
  Form1->View1->SetZoom(6);
  // Draws the view before the pan, so that there is a finished picture whose pixels can be moved.
  Shown();
  const int x = Form1->View1->ScrollX(), y = Form1->View1->ScrollY();
  Form1->View1->ScrollBy(c.dx, c.dy);
  EXPECT_EQ(Form1->View1->ScrollX(), x + c.dx);
  EXPECT_EQ(Form1->View1->ScrollY(), y + c.dy);
  const QImage panned = Shown();
  // Makes the next Render draw the whole view at the same position, which gives the picture to
  // compare the strips with.
  Form1->View1->Changed();
  EXPECT_EQ(Differences(panned, Shown()), 0);
}

// The last two cases move on both axes at once, so a column and a row come into view together: 5
// pixels wide and 300 high for DownAndRight.
INSTANTIATE_TEST_SUITE_P(Steps, PlotViewPanTest,
                         ::testing::Values(PanCase{"Right", TZoomView::kArrowStep, 0},
                                           PanCase{"Left", -TZoomView::kArrowStep, 0},
                                           PanCase{"Down", 0, TZoomView::kArrowStep},
                                           PanCase{"UpAndLeft", -37, -21},
                                           PanCase{"DownAndRight", 5, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotViewTest, ArrowKeysAndDraggingPan) {
  Form1->DisplayPlotFile(PlotFile("two.plt", kTwoPages).string());
  Form1->View1->SetZoom(4);
  const int x = Form1->View1->ScrollX(), y = Form1->View1->ScrollY();
  QWidget* view = WidgetOf(Form1->View1);
  // These keys go to the view itself, unlike those sent by Key, so it is given the focus first.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(Form1->View1->ScrollX(), x + TZoomView::kArrowStep);
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(Form1->View1->ScrollY(), y - TZoomView::kArrowStep);
  QWidget* viewport = view->findChildren<QWidget*>().front();
  // Mouse events must reach the child that covers the drawing. It is found by position, as the
  // child whose geometry holds (100, 100); if several do, the last one found is used.
  for (QWidget* child : view->findChildren<QWidget*>()) {
    if (child->geometry().contains(QPoint(100, 100))) viewport = child;
  }
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 200));
  // Built by hand so that it carries the left button as held down. The button argument is NoButton
  // because a move is not caused by a button.
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 230), viewport->mapToGlobal(QPointF(150, 230)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 230));
  // The page follows the pointer, so the scroll position moves the other way: a drag from (200,
  // 200) to (150, 230) is -50, +30 and adds 50 to ScrollX and takes 30 from ScrollY, on top of the
  // arrow steps.
  EXPECT_EQ(Form1->View1->ScrollX(), x + TZoomView::kArrowStep + 50);
  EXPECT_EQ(Form1->View1->ScrollY(), y - TZoomView::kArrowStep - 30);
}

TEST_F(PlotViewTest, PageDownShowsTheSecondPageAsPlotixRenderDrawsIt) {
  const fs::path file = PlotFile("two.plt", kTwoPages);
  Form1->DisplayPlotFile(file.string());
  const QImage first = Shown();
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Form1->ViewPage(), 1u);
  // The caption counts from 1 while ViewPage counts from 0. The PG that ends the file opens no
  // empty third page.
  EXPECT_EQ(Form1->Label1->Caption(), "two.plt  2 / 2");
  EXPECT_EQ(Differences(Shown(), Rendered(file, 1)), 0);
  Key(Qt::Key_PageDown);  // there is no third
  EXPECT_EQ(Form1->ViewPage(), 1u);
  Key(Qt::Key_Home);
  EXPECT_EQ(Form1->ViewPage(), 0u);
  EXPECT_EQ(Differences(Shown(), first), 0);
  Key(Qt::Key_End);
  EXPECT_EQ(Form1->ViewPage(), 1u);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(Form1->ViewPage(), 0u);
}

TEST_F(PlotViewTest, AltLeftAndRightGoThroughThePlotsOfTheRun) {
  const fs::path a = PlotFile("a.plt", kTwoPages), b = PlotFile("b.plt", kOtherScreen);
  Form1->DisplayPlotFile(a.string());
  const QImage shownA = Shown();
  Form1->DisplayPlotFile(b.string());
  const QImage shownB = Shown();
  // Makes sure the two plots look different; otherwise the comparisons after each key would prove
  // nothing.
  EXPECT_GT(Differences(shownA, shownB), 0);
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Form1->DisplayedFile(), a.string());
  EXPECT_EQ(Differences(Shown(), shownA), 0);
  Key(Qt::Key_Left, Qt::AltModifier);  // nothing before the first
  EXPECT_EQ(Form1->DisplayedFile(), a.string());
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Form1->DisplayedFile(), b.string());
  EXPECT_EQ(Differences(Shown(), shownB), 0);
  // Going back and forth adds no entries: the run still holds the two displays in their order.
  EXPECT_EQ(Form1->RunPlots(), (std::deque<AnsiString>{a.string(), b.string()}));
}

TEST_F(PlotViewTest, TheRunKeepsItsLastHundredPlots) {
  const fs::path a = PlotFile("a.plt", kOtherScreen);
  // The same file displayed again counts as a new plot, so five displays more than the limit must
  // push out the oldest five, with the newest still the one shown.
  for (std::size_t i = 0; i < TForm1::kMaxRunPlots + 5; ++i) Form1->DisplayPlotFile(a.string());
  EXPECT_EQ(Form1->RunPlots().size(), TForm1::kMaxRunPlots);
  EXPECT_EQ(Form1->RunPlotShown(), TForm1::kMaxRunPlots - 1);
}

TEST_F(PlotViewTest, AnOverlayShowsBothFilesAndEscapeRemovesIt) {
  const fs::path a = PlotFile("a.plt", kTwoPages), b = PlotFile("b.plt", kOtherScreen);
  Form1->DisplayPlotFile(a.string());
  const QImage alone = Shown();
  Form1->OverlayPlotFile(b.string());
  const QImage both = Shown();
  // The tint is a TColor, unpacked from the low byte up as in ToImage.
  const QRgb tint = qRgb(TForm1::kOverlayTint & 0xFF, (TForm1::kOverlayTint >> 8) & 0xFF,
                         (TForm1::kOverlayTint >> 16) & 0xFF);
  int tinted = 0, kept = 0;
  for (int y = 0; y < both.height(); ++y) {
    for (int x = 0; x < both.width(); ++x) {
      tinted += both.pixel(x, y) == tint;
      // Counts ink of the first file that the overlay left unchanged. Both files draw the same
      // frame, where either colour may end up on top, so the check below asks for just a quarter
      // of the ink.
      kept += alone.pixel(x, y) != qRgb(255, 255, 255) && both.pixel(x, y) == alone.pixel(x, y);
    }
  }
  EXPECT_GT(tinted, 300);  // the other trace, in the tint
  // What the shown file drew where the other does not draw: its label, its diagonals.
  EXPECT_GT(kept, Ink(alone) / 4);
  // Saving and printing keep to the file shown.
  EXPECT_EQ(Form1->DisplayedFile(), a.string());
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Form1->OverlayFile().empty());
  EXPECT_EQ(Differences(Shown(), alone), 0);
  // Another file displayed removes it too.
  Form1->OverlayPlotFile(b.string());
  // The overlay goes even when the file now displayed is the one that was laid over.
  Form1->DisplayPlotFile(b.string());
  EXPECT_TRUE(Form1->OverlayFile().empty());
}

TEST_F(PlotViewTest, TheMenuListsTheViewsCommandsOnlyWhileFitIsOn) {
  std::vector<std::string> shortCuts;
  for (TMenuItem* item : Form1->PopupMenu1()->Items()) shortCuts.push_back(item->ShortCut());
  // An empty string stands for an entry without a shortcut. The first six entries match the count
  // left once Fit is off; the other eleven belong to the view.
  EXPECT_EQ(shortCuts,
            (std::vector<std::string>{"Ctrl+L", "Ctrl+R", "Ctrl+D", "", "Ctrl+S", "", "Ctrl++",
                                      "Ctrl+-", "Ctrl+0", "Ctrl+1", "PgDown", "PgUp", "Home", "End",
                                      "Alt+Left", "Alt+Right", ""}));
  EXPECT_EQ(Form1->PopupMenu1()->Items().back()->Caption(), "重ねて表示…");
  Form1->SetFitView(false);
  EXPECT_EQ(Form1->PopupMenu1()->Items().size(), 6u);
  Form1->DisplayPlotFile(PlotFile("two.plt", kTwoPages).string());
  EXPECT_FALSE(Form1->ViewShown());
  EXPECT_FALSE(Form1->View1->Visible());
  EXPECT_TRUE(Form1->Image1->Visible());
}

TEST_F(PlotViewTest, TheWindowsSizeIsRememberedAndRestored) {
  Form1->SetBounds(Form1->Left(), Form1->Top(), 812, 634);
  // The question whether the form may close is what writes the size to the settings file, which is
  // read back right after it.
  EXPECT_TRUE(static_cast<TForm*>(Form1)->CloseQuery());
  const std::string saved = ReadBytes(prefix_.Root() / "plotix-disp.ini");
  EXPECT_NE(saved.find("WindowWidth=812"), std::string::npos) << saved;
  EXPECT_NE(saved.find("WindowHeight=634"), std::string::npos) << saved;
  delete Form1;
  std::string fit = saved;
  // SetUp's SetFitView(true) does not reach the saved file, which still says Fit=false, so it is
  // changed by hand. Were that text absent, find would give npos and replace would throw.
  fit.replace(fit.find("Fit=false"), 9, "Fit=true");
  WriteBytes(prefix_.Root() / "plotix-disp.ini", fit);
  // The settings must be on disk by now, since the new window takes its size and Fit from them by
  // the end of DoCreate.
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  EXPECT_TRUE(Form1->FitView());
  EXPECT_EQ(Form1->Width(), 812);
  EXPECT_EQ(Form1->Height(), 634);
}

// A plot of the instrument's dialect is drawn at the view's resolution too,
// in the colours its display gave the bitmap; zooming, panning and drawing
// again never move the window's pen cycle.
TEST_F(PlotViewTest, TheInstrumentsPlotIsDrawnInTheViewInItsDisplaysColours) {
  WriteBytes(prefix_.Root() / "plotix-disp.ini", "[Display]\nDialect=plotix\n");
  const std::string plot =
      "SP2;PU;PA600,300;PD;PA2400,300,2400,1300,600,1300,600,300;PU;SP2;LT1;PA600,800;PD;"
      "PA2400,800;PU;LT;SP1;LBREF -30.0 dBm\x03;";
  const fs::path file = PlotFile("inst.hpg", plot);
  Form1->DisplayPlotFile(file.string());
  ASSERT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);
  ASSERT_TRUE(Form1->ViewShown());
  EXPECT_FALSE(Form1->Image1->Visible());
  EXPECT_EQ(Form1->Label1->Caption(), "inst.hpg  1 / 1");
  // Read after the display, because displaying a plot itself moves the cycle; what follows must
  // not.
  const std::int32_t cycle = PenCycle;
  const QImage first = Shown();
  const std::set<QRgb> colours = Colours(ToImage(*PlotBitmap));
  EXPECT_EQ(colours.size(), 3u);  // two of the cycle's, and pen 1's
  // Equal sets also mean that the view adds no blended shades at the edges of lines.
  EXPECT_EQ(Colours(first), colours);
  Key(Qt::Key_Plus, Qt::ControlModifier);
  const QImage zoomed = Shown();
  EXPECT_GT(Differences(zoomed, first), 500);
  Form1->View1->ScrollBy(TZoomView::kArrowStep, TZoomView::kArrowStep);
  const QImage panned = Shown();
  // As in the pan tests, a whole drawing to hold against the strips, here also proving that both
  // use the same pen colours.
  Form1->View1->Changed();
  EXPECT_EQ(Differences(panned, Shown()), 0);
  Key(Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(Differences(Shown(), first), 0);
  EXPECT_EQ(PenCycle, cycle);

  // Displayed again, it takes the cycle's next colours, in the view as in
  // the bitmap.
  Form1->DisplayPlotFile(file.string());
  const QImage again = Shown();
  EXPECT_EQ(Colours(again), Colours(ToImage(*PlotBitmap)));
  EXPECT_NE(Colours(again), colours);

  // "全体表示" turned on after a display shows that display's colours.
  Form1->SetFitView(false);
  // This display moves the cycle on while the view is hidden, so its colours can be seen only in
  // the bitmap until Fit is turned on, without another display.
  Form1->DisplayPlotFile(file.string());
  EXPECT_FALSE(Form1->ViewShown());
  const std::set<QRgb> third = Colours(ToImage(*PlotBitmap));
  Form1->SetFitView(true);
  ASSERT_TRUE(Form1->ViewShown());
  EXPECT_EQ(Colours(Shown()), third);
}

}  // namespace
