// The window's display in either HP-GL dialect, in process on the offscreen
// platform: standard files fitted into the plot and shown whole, the dialog
// "描画方式", "全体表示" with a window that grows, printing a standard plot
// onto a turned page, and "画像を保存…" against plotix-render.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/printers.h"
#include "tests/open_count.h"
#include "window/dialect_question.h"
#include "platform/vcl/qt_bridge.h"
#include "tests/window/main_form_test_support.h"
#include "window/dialect_form.h"

namespace {

using namespace window_test;

// A rectangle twice as wide as high, in plotter units, and a label in it.
const std::string kWideRectangle =
    "IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;PU400,800;LBRES BW\x03;";
// Half as wide as high.
const std::string kTallRectangle = "IN;SP1;PU0,0;PD2000,0,2000,4000,0,4000,0,0;";
// The instrument's dialect: a blue row at y 100 from x 50 to 349.
const std::string kPlotixRow = "SP2;PU;PA600,1000;PD;PA2400,1000;";
// A line beyond what the original window shows: x 50 to 489 at y 250.
const std::string kPlotixWide = "SP1;PU;PA600,250;PD;PA3240,250;";

struct Box {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool Empty() const { return left < 0; }
};

// The box around every pixel that is not white.
Box InkBox(const QImage& image) {
  Box box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) continue;
      if (box.Empty()) box = {x, y, x, y};
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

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

// Pixels of `shown` whose channels differ from `expected` by more than 8.
int Mismatches(const QImage& shown, const QImage& expected, QPoint at = {0, 0}) {
  int count = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb a = shown.pixel(x + at.x(), y + at.y()), b = expected.pixel(x, y);
      count += std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
               std::abs(qBlue(a) - qBlue(b)) > 8;
    }
  }
  return count;
}

bool AllWhite(const QImage& image) { return InkBox(image).Empty(); }

class DisplayTest : public FormTest {
 protected:
  fs::path PlotFile(const std::string& name, const std::string& bytes) {
    const fs::path path = prefix_.CaptureFolder() / name;
    WriteBytes(path, bytes);
    return path;
  }
  fs::path SettingsFile() const { return prefix_.Root() / "plotix-disp.ini"; }
  void UseSettings(const std::string& text) { WriteBytes(SettingsFile(), text); }
  // As the application runs a command: what it raises is recorded.
  void Display(const fs::path& file) {
    try {
      Form1->DisplayPlotFile(file.string());
    } catch (...) {
      Application->HandleException(Form1);
    }
  }
  // The settings file as read back, every line good.
  TLineSettings SavedSettings() const {
    TLineSettings settings;
    int line = 0;
    AnsiString error;
    EXPECT_TRUE(ParseLineSettings(ReadBytes(SettingsFile()), settings, line, error)) << error;
    return settings;
  }
  // True when every line of `lines` is in the settings file, in that order.
  bool KeepsLines(const std::vector<std::string>& lines) const {
    const std::string text = ReadBytes(SettingsFile());
    std::size_t at = 0;
    for (const std::string& line : lines) {
      at = text.find(line, at);
      if (at == std::string::npos) return false;
      at += line.size();
    }
    return true;
  }

  // The window made again, as at a start with the settings file as it is.
  void Restart() {
    delete Form1;
    Form1 = new TForm1(Application);
    Form1->DoCreate();
    Form1->Show();
    Application->ProcessMessages();
  }

  static QImage Plot() { return ToImage(*PlotBitmap); }
  static QImage ClipboardImage() {
    TBitmap copy;
    Clipboard()->GetBitmap(&copy);
    return ToImage(copy);
  }
};

// ---- Display of standard files ---------------------------------------------------

TEST_F(DisplayTest, AStandardFileIsFittedIntoThePlotAndShownWhole) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("first.HPG", kPlotixWide));  // drawn in the standard dialect: nothing
  Display(PlotFile("wide.plt", kWideRectangle));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Standard);

  // 4000 x 2000 units into 500 x 500 with 2 % free on each side: 480 x 240,
  // centred; the earlier plot is gone.
  const QImage plot = Plot();
  const Box ink = InkBox(plot);
  EXPECT_NEAR(ink.left, 10, 2);
  EXPECT_NEAR(ink.right, 489, 2);
  EXPECT_NEAR(ink.top, 130, 2);
  EXPECT_NEAR(ink.bottom, 369, 2);

  // The picture holds the whole plot scaled into its 369 x 369 pixels.
  const QImage shown = Grab(Form1->Image1).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(369, 369));
  EXPECT_EQ(
      Mismatches(shown, plot.scaled(369, 369, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 0);
  const Box seen = InkBox(shown);
  EXPECT_NEAR(seen.right, 489 * 369 / 500, 2);  // the right edge, beyond 369 in the plot
  EXPECT_NEAR(seen.bottom, 369 * 369 / 500, 2);

  // The clipboard receives the 500 x 500 plot.
  const QImage copy = ClipboardImage();
  ASSERT_EQ(copy.size(), QSize(500, 500));
  EXPECT_EQ(Mismatches(copy, plot), 0);
}

TEST_F(DisplayTest, TheInstrumentsDialectKeepsItsViewAfterAStandardFile) {
  UseSettings("[Display]\nDialect=auto\n");
  Display(PlotFile("wide.plt", kWideRectangle));
  ASSERT_EQ(Form1->DisplayedDialect(), TDialect::Standard);
  Form1->Button4->Click();
  Display(PlotFile("row.HPG", kPlotixWide));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);
  // The top-left 369 x 369 pixels at natural size, as the original shows them.
  const QImage shown = Grab(Form1->Image1).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Mismatches(shown, Plot().copy(0, 0, 369, 369)), 0);
  EXPECT_EQ(InkBox(shown).right, 368);
}

// Auto decides per file by its head; the options of the command line win
// over the file's setting for the run.
struct DialectCase {
  const char* name;
  const char* settings;
  const char* override;  // the value of --dialect, or nullptr
  std::string plot;
  TDialect drawn;
};

class DialectChoiceTest : public DisplayTest, public ::testing::WithParamInterface<DialectCase> {};

TEST_P(DialectChoiceTest, DrawsInTheDialectChosen) {
  const DialectCase& c = GetParam();
  UseSettings(c.settings);
  if (c.override != nullptr) {
    AnsiString error;
    ASSERT_TRUE(SetLineOverride(Form1->LineOverrides, "Dialect", c.override, error)) << error;
  }
  const fs::path plot = PlotFile("plot.HPG", c.plot);
  RestartPenCycle();
  Display(plot);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Form1->DisplayedDialect(), c.drawn);
  if (c.drawn == TDialect::Standard) {
    EXPECT_NEAR(InkBox(Plot()).left, 10, 2);  // fitted
  } else {
    // As the instrument's renderer draws it.
    TBitmap fresh;
    fresh.SetWidth(kPlotSize);
    fresh.SetHeight(kPlotSize);
    std::int32_t cycle = 0;
    DrawHpgl(plot.string(), fresh.Canvas(), true, cycle);
    EXPECT_EQ(Mismatches(Plot(), ToImage(fresh)), 0);
    EXPECT_FALSE(AllWhite(Plot()));
  }
  EXPECT_EQ(ReadBytes(SettingsFile()), c.settings);  // an option changes no file
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectChoiceTest,
    ::testing::Values(DialectCase{"DefaultIsTheInstruments", "", nullptr, kPlotixWide,
                                  TDialect::Plotix},
                      DialectCase{"ChosenInstrumentsTakesAStandardFile", "[Display]\nDialect=plotix\n",
                                  nullptr, kWideRectangle, TDialect::Plotix},
                      DialectCase{"AutoTakesAStandardFile", "[Display]\nDialect=auto\n", nullptr,
                                  kWideRectangle, TDialect::Standard},
                      DialectCase{"AutoTakesLowerCase", "[Display]\nDialect=auto\n", nullptr,
                                  "in;sp1;pu0,0;pd4000,0,4000,2000;", TDialect::Standard},
                      DialectCase{"AutoKeepsTheInstruments", "[Display]\nDialect=auto\n", nullptr,
                                  kPlotixRow, TDialect::Plotix},
                      DialectCase{"OptionOverridesTheFile", "[Display]\nDialect=plotix\n",
                                  "standard", kWideRectangle, TDialect::Standard},
                      DialectCase{"OptionAutoOverridesTheFile", "[Display]\nDialect=standard\n",
                                  "auto", kPlotixRow, TDialect::Plotix}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, AStandardFileCutShortIsShownAsFarAsItGoesAndTold) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("cut.plt", "IN;SP1;PU0,0;PD4000,0,4000,2000;PD0,20"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Read beyond end of file"), std::string::npos) << errors_[0];
  EXPECT_EQ(Form1->Button1->Caption(), "データ表示");
  // The two lines before the cut are shown and copied.
  const QImage plot = Plot();
  EXPECT_FALSE(AllWhite(plot));
  EXPECT_FALSE(AllWhite(Grab(Form1->Image1)));
  EXPECT_EQ(Mismatches(ClipboardImage(), plot), 0);
}

TEST_F(DisplayTest, AStandardFileThatCannotBeReadLeavesThePlotAsItWas) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("wide.plt", kWideRectangle));
  const QImage before = Plot();
  Display(prefix_.CaptureFolder() / "missing.plt");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("File not found"), std::string::npos) << errors_[0];
  EXPECT_EQ(Mismatches(Plot(), before), 0);
  EXPECT_EQ(Mismatches(ClipboardImage(), before), 0);
  EXPECT_EQ(Form1->DisplayedFile(), (prefix_.CaptureFolder() / "wide.plt").string());
}

// ---- The dialog "描画方式" -------------------------------------------------------------

// Answers the dialect dialog once it is up: checks the radio button of
// `choice` and presses the key.
void AnswerDialectDialog(TDialect choice, Qt::Key key, TDialect* shown) {
  AnswerNextModal([=](QWidget* modal) {
    ASSERT_NE(DialectForm, nullptr);
    ASSERT_EQ(modal, WidgetOf(DialectForm));
    *shown = DialectForm->Read();
    // A window manager activates the dialog it shows; the offscreen
    // platform leaves that to us.
    modal->activateWindow();
    QApplication::processEvents();
    QWidget* button = WidgetOf(DialectForm->Button(choice));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));  // its circle
    button->setFocus();
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : modal,
                    key);
  });
}

TEST_F(DisplayTest, TheDialectDialogShowsTheChoicesAndTheFilesSetting) {
  std::vector<std::string> captions;
  for (TMenuItem* item : Form1->PopupMenu1()->Items()) captions.push_back(item->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"通信設定...", "連続受信", "描画方式...",
                                                "全体表示", "画像を保存…", "言語 (Language)..."}));
  EXPECT_EQ(Form1->DialectItem()->ShortCut(), "Ctrl+D");

  UseSettings("[Display]\nDialect=auto\n");
  std::vector<std::string> choices;
  AnswerNextModal([&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle().toStdString(), "描画方式");
    for (TRadioButton* button : DialectForm->DialectButtons) choices.push_back(button->Caption());
    EXPECT_TRUE(DialectForm->Button(TDialect::Auto)->Checked());
    EXPECT_FALSE(DialectForm->Button(TDialect::Plotix)->Checked());
    EXPECT_EQ(DialectForm->OkButton->Caption(), "OK");
    EXPECT_EQ(DialectForm->CancelButton->Caption(), "キャンセル");
    modal->activateWindow();
    QApplication::processEvents();
    QWidget* standard = WidgetOf(DialectForm->Button(TDialect::Standard));
    QTest::mouseClick(standard, Qt::LeftButton, {}, QPoint(6, standard->height() / 2));
    EXPECT_TRUE(DialectForm->Button(TDialect::Standard)->Checked());
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : modal,
                    Qt::Key_Escape);
  });
  QTest::keyClick(WidgetOf(Form1), Qt::Key_D, Qt::ControlModifier);
  Application->ProcessMessages();
  EXPECT_EQ(choices, (std::vector<std::string>{"本機 (PLOTIX)", "標準 HP-GL", "自動判別"}));
  EXPECT_EQ(ReadBytes(SettingsFile()), "[Display]\nDialect=auto\n");
}

struct DialogCase {
  const char* name;
  TDialect choice;
  Qt::Key key;
  const char* savedLine;  // nullptr: the file stays as it was
};

class DialectDialogTest : public DisplayTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialectDialogTest, EnterSavesTheChoiceAndEscapeChangesNothing) {
  const DialogCase& c = GetParam();
  const std::string before =
      "; my plotter\r\n[Line]\r\nBitRate=9600\r\n[Display]\r\nDialect=plotix\r\nZoom=2\r\n";
  UseSettings(before);
  AnsiString error;
  ASSERT_TRUE(SetLineOverride(Form1->LineOverrides, "Dialect", "auto", error));
  TDialect shown = TDialect::Plotix;
  AnswerDialectDialog(c.choice, c.key, &shown);
  Form1->DialectItem()->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(shown, TDialect::Auto);  // what holds now: the option's
  if (c.savedLine == nullptr) {
    EXPECT_EQ(ReadBytes(SettingsFile()), before);
    EXPECT_EQ(Form1->DisplaySettings().Dialect, TDialect::Auto);  // the option still holds
    return;
  }
  // The dialect's line says the choice; comments, other keys and line ends
  // stay; the line settings keep their values.
  EXPECT_TRUE(KeepsLines({"; my plotter\r\n[Line]\r\n", "BitRate=9600\r\n", "[Display]\r\n",
                          std::string(c.savedLine) + "\r\n", "Zoom=2\r\n"}))
      << ReadBytes(SettingsFile());
  TDialect saved = TDialect::Plotix;
  ASSERT_TRUE(ParseDialect(std::string(c.savedLine).substr(8), saved));
  const TLineSettings settings = SavedSettings();
  EXPECT_EQ(settings.Dialect, saved);
  EXPECT_EQ(settings.BitRate, 9600);
  // The choice now holds over the option.
  EXPECT_EQ(Form1->DisplaySettings().Dialect, saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectDialogTest,
    ::testing::Values(DialogCase{"EnterSavesStandard", TDialect::Standard, Qt::Key_Return,
                                 "Dialect=standard"},
                      DialogCase{"EnterSavesPlotix", TDialect::Plotix, Qt::Key_Return, "Dialect=plotix"},
                      DialogCase{"EscapeAfterAChoice", TDialect::Standard, Qt::Key_Escape, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- "全体表示" ---------------------------------------------------------------------

TEST_F(DisplayTest, FitShowsTheWholePlotAndGrowsWithTheWindow) {
  UseSettings("[Line]\nPort=COM2\n");
  Display(PlotFile("wide.HPG", kPlotixWide));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_FALSE(Form1->FitItem()->Checked());

  Form1->FitItem()->Click();
  EXPECT_TRUE(Form1->FitView());
  EXPECT_TRUE(Form1->FitItem()->Checked());
  EXPECT_TRUE(SavedSettings().Fit);
  EXPECT_EQ(SavedSettings().Port, "COM2");
  // The whole 500 x 500 plot scaled into the 369 x 369 picture.
  const QImage plot = Plot();
  QImage shown = Grab(Form1->Image1).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(369, 369));
  EXPECT_EQ(
      Mismatches(shown, plot.scaled(369, 369, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 0);
  EXPECT_NEAR(InkBox(shown).right, 489 * 369 / 500, 1);

  // A window 200 pixels wider and 100 higher: the picture takes the room,
  // the plot keeps its aspect in the middle of it, the buttons move down.
  const int width = Form1->Width(), height = Form1->Height();
  Form1->SetBounds(Form1->Left(), Form1->Top(), width + 200, height + 100);
  Application->ProcessMessages();
  EXPECT_EQ(Form1->Image1->Width(), 569);
  EXPECT_EQ(Form1->Image1->Height(), 469);
  EXPECT_EQ(Form1->Button1->Top(), 516);
  EXPECT_EQ(Form1->Label1->Top(), 492);
  shown = Grab(Form1->Image1).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(569, 469));
  EXPECT_EQ(
      Mismatches(shown, plot.scaled(469, 469, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                 QPoint(50, 0)),
      0);
  EXPECT_TRUE(AllWhite(shown.copy(0, 0, 50, 469)));

  // Off again: the original window, its picture the top-left at natural size.
  Form1->FitItem()->Click();
  EXPECT_FALSE(Form1->FitView());
  EXPECT_FALSE(SavedSettings().Fit);
  EXPECT_TRUE(KeepsLines({"[Line]\nPort=COM2\n"}));
  Application->ProcessMessages();
  EXPECT_EQ(Form1->Width(), width);
  EXPECT_EQ(Form1->Height(), height);
  EXPECT_EQ(Form1->Image1->Width(), 369);
  EXPECT_EQ(Form1->Image1->Height(), 369);
  EXPECT_EQ(Form1->Button1->Top(), 416);
  shown = Grab(Form1->Image1).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(Mismatches(shown, plot.copy(0, 0, 369, 369)), 0);
}

TEST_F(DisplayTest, OffTheWindowIgnoresItsSizeAsTheOriginalDid) {
  const int width = Form1->Width(), height = Form1->Height();
  Form1->SetBounds(Form1->Left(), Form1->Top(), width + 200, height + 100);
  Application->ProcessMessages();
  EXPECT_EQ(Form1->Image1->Width(), 369);
  EXPECT_EQ(Form1->Button1->Top(), 416);
}

struct FitStartCase {
  const char* name;
  const char* settings;
  const char* option;  // --fit, or nullptr
  bool fit;
};

class FitStartTest : public DisplayTest, public ::testing::WithParamInterface<FitStartCase> {};

TEST_P(FitStartTest, TheWindowStartsAsTheSettingsAndTheOptionSay) {
  const FitStartCase& c = GetParam();
  UseSettings(c.settings);
  Restart();
  if (c.option != nullptr) {
    AnsiString error;
    ASSERT_TRUE(SetLineOverride(Form1->LineOverrides, "Fit", c.option, error)) << error;
    Form1->ApplyDisplaySettings();
  }
  EXPECT_EQ(Form1->FitView(), c.fit);
  EXPECT_EQ(Form1->FitItem()->Checked(), c.fit);
  EXPECT_EQ(Form1->Image1->Stretch(), c.fit);
  EXPECT_EQ(ReadBytes(SettingsFile()), c.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitStartTest,
    ::testing::Values(FitStartCase{"Default", "", nullptr, false},
                      FitStartCase{"FromTheFile", "[Display]\nFit=true\n", nullptr, true},
                      FitStartCase{"OptionOn", "[Display]\nFit=false\n", "true", true},
                      FitStartCase{"OptionOff", "[Display]\nFit=true\n", "false", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Printing a standard plot ----------------------------------------------------------

struct PaperSize {
  double width = 0, height = 0;  // points
};

PaperSize PageSize(const fs::path& pdf) {
  const std::string info = Run("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  std::smatch match;
  PaperSize page;
  if (std::regex_search(info, match, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+))"))) {
    page.width = std::stod(match[1]);
    page.height = std::stod(match[2]);
  }
  return page;
}

struct PrintCase {
  const char* name;
  std::string plot;
  bool landscape;
  double aspect;  // of the drawing
};

class StandardPrintTest : public DisplayTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(StandardPrintTest, FillsThePageTurnedTheWayTheDrawingIs) {
  const PrintCase& c = GetParam();
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("plot.plt", c.plot));
  const fs::path pdf = prefix_.Root() / "standard.pdf";
  PrintToPdf(pdf);
  Form1->Button3->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(PdfPages(pdf), 1);
  const PaperSize page = PageSize(pdf);
  EXPECT_EQ(page.width > page.height, c.landscape) << page.width << " x " << page.height;

  // The drawing fills the printable area along one side, its aspect kept.
  const QImage image = PdfPage(pdf, 72);
  const Box ink = InkBox(image);
  ASSERT_FALSE(ink.Empty());
  const double inkWidth = ink.right - ink.left + 1, inkHeight = ink.bottom - ink.top + 1;
  EXPECT_NEAR(inkWidth / inkHeight, c.aspect, 0.05);
  const double filled = c.aspect >= 1 ? inkWidth / image.width() : inkHeight / image.height();
  EXPECT_GT(filled, 0.8);
  if (c.landscape) {
    EXPECT_NE(window_test::Run("pdftotext '" + pdf.string() + "' - 2>/dev/null").find("RES BW"),
              std::string::npos);
  }

  // A print of the instrument's dialect afterwards finds the paper as before.
  UseSettings("");
  Display(PlotFile("row.HPG", kPlotixRow));
  const fs::path plotixPdf = prefix_.Root() / "plotix.pdf";
  PrintToPdf(plotixPdf);
  Form1->Button3->Click();
  const PaperSize plotixPage = PageSize(plotixPdf);
  EXPECT_LT(plotixPage.width, plotixPage.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardPrintTest,
                         ::testing::Values(PrintCase{"WideIsLandscape", kWideRectangle, true, 2.0},
                                           PrintCase{"TallIsPortrait", kTallRectangle, false, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each plot of a file is a printed page of its own, turned its own way.
TEST_F(DisplayTest, EveryPlotOfAStandardFileIsAPrintedPage) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("two.plt", kWideRectangle + "PG;" + kTallRectangle));
  const fs::path pdf = prefix_.Root() / "two.pdf";
  PrintToPdf(pdf);
  Form1->Button3->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(PdfPages(pdf), 2);
  const std::string info = window_test::Run("pdfinfo -f 1 -l 2 '" + pdf.string() + "' 2>/dev/null");
  std::vector<bool> landscape;
  const std::regex size(R"(Page +[12] size:\s+([0-9.]+) x ([0-9.]+))");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it) {
    landscape.push_back(std::stod((*it)[1]) > std::stod((*it)[2]));
  }
  EXPECT_EQ(landscape, (std::vector<bool>{true, false}));
}

// A display, a print and a save each read the plot file once, whatever the
// dialect; the settings file is read again only when it changed.
TEST_F(DisplayTest, EachCommandReadsThePlotFileOnceAndTheSettingsWhenTheyChange) {
  UseSettings("[Display]\nDialect=auto\n");
  const fs::path plot = PlotFile("wide.plt", kWideRectangle);
  OpenCount plotOpens(plot.string());
  Display(plot);
  EXPECT_EQ(plotOpens.Take(), 1) << "display";
  PrintToPdf(prefix_.Root() / "once.pdf");
  Form1->Button3->Click();
  EXPECT_EQ(plotOpens.Take(), 1) << "print";
  Form1->SavePicture((prefix_.Root() / "once.svg").string());
  EXPECT_EQ(plotOpens.Take(), 1) << "save";
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Standard);

  OpenCount settingsOpens(SettingsFile().string());
  Display(plot);
  Display(plot);
  EXPECT_EQ(settingsOpens.Take(), 0) << "the settings as they were read";
  UseSettings("[Display]\nDialect=plotix\n");
  settingsOpens.Take();
  Display(plot);
  EXPECT_EQ(settingsOpens.Take(), 1) << "the settings after they changed";
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);
}

// ---- The question at the first standard file --------------------------------------

// Counts the modal dialogs that come up while it lives, and closes each.
class ModalWatch {
 public:
  ModalWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        ++seen;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();  // a form of the class layer ends its modal loop so
        }
      }
    });
    timer_.start(5);
  }
  int seen = 0;

 private:
  QTimer timer_;
};

struct QuestionCase {
  const char* name;
  Qt::Key key;
  const char* savedLine;
  TDialect drawn;
};

class StandardFileQuestionTest : public DisplayTest,
                                 public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(StandardFileQuestionTest, IsAskedOnceAndTheAnswerHolds) {
  const QuestionCase& c = GetParam();
  ASSERT_FALSE(fs::exists(SettingsFile()));
  // The key goes to the question for as long as it is up: a window that is
  // not yet active when the first press comes would miss it.
  bool asked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (DialectQuestion == nullptr || modal == nullptr || !modal->isVisible()) return;
    ASSERT_EQ(modal, WidgetOf(DialectQuestion));
    asked = true;
    modal->activateWindow();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr && focus->window() == modal ? focus : modal, c.key);
  });
  answer.start(20);
  const fs::path plot = PlotFile("wide.plt", kWideRectangle);
  Display(plot);
  answer.stop();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(asked);
  EXPECT_NE(ReadBytes(SettingsFile()).find(c.savedLine), std::string::npos)
      << ReadBytes(SettingsFile());
  EXPECT_EQ(Form1->DisplayedDialect(), c.drawn);

  // Never again, in this run or the next.
  ModalWatch watch;
  Display(plot);
  Restart();
  Display(plot);
  EXPECT_EQ(watch.seen, 0);
  EXPECT_EQ(Form1->DisplayedDialect(), c.drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardFileQuestionTest,
    ::testing::Values(QuestionCase{"EnterDrawsStandard", Qt::Key_Return, "Dialect=auto", TDialect::Standard},
                      QuestionCase{"EscapeKeepsTheInstruments", Qt::Key_Escape, "Dialect=plotix",
                                   TDialect::Plotix}),
    [](const auto& info) { return std::string(info.param.name); });

// The instrument's files, good or cut short, never ask, and the settings
// file stays as it was; nor does a standard file when the command line
// chose a dialect.
TEST_F(DisplayTest, TheInstrumentsFilesAndAChosenDialectNeverAsk) {
  ModalWatch watch;
  Display(PlotFile("row.HPG", kPlotixRow));
  Display(PlotFile("cut.HPG", "IN;SP1;PU;PA100,100;LBCUT"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "Read beyond end of file: " + (prefix_.CaptureFolder() / "cut.HPG").string());
  AnsiString error;
  ASSERT_TRUE(SetLineOverride(Form1->LineOverrides, "Dialect", "plotix", error)) << error;
  Display(PlotFile("wide.plt", kWideRectangle));
  EXPECT_EQ(watch.seen, 0);
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

// A file that plainly is standard HP-GL, cut short in the instrument's
// dialect, tells where the other dialect is chosen.
TEST_F(DisplayTest, AStandardFileCutShortInTheInstrumentsDialectPointsToTheOther) {
  UseSettings("[Display]\nDialect=plotix\n");
  Display(PlotFile("cut.plt", "IN;SC0,100,0,100;SP1;PU0,0;PD100,100;LBUNFINISHED"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Read beyond end of file"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[0].find("Ctrl+D"), std::string::npos) << errors_[0];
}

// ---- "画像を保存…" ---------------------------------------------------------------------

std::string WithoutCreationDate(std::string pdf) {
  return std::regex_replace(pdf, std::regex(R"(/CreationDate \(D:[0-9Z+'-]*\))"), "");
}

struct SaveCase {
  const char* name;
  const char* dialect;
  std::string plot;
  const char* extension;
};

class SavePictureTest : public DisplayTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavePictureTest, SavesWhatPlotixRenderWrites) {
  const SaveCase& c = GetParam();
  UseSettings(std::string("[Display]\nDialect=") + c.dialect + "\n");
  const fs::path plot = PlotFile("plot.HPG", c.plot);
  PenCycle = 3;  // the window's colours so far do not reach the saved picture
  Display(plot);
  const fs::path saved = prefix_.Root() / (std::string("saved.") + c.extension);
  ASSERT_EQ(Form1->SavePicture(saved.string()), std::vector<AnsiString>{saved.string()});

  std::string extension = c.extension;
  for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const fs::path rendered = prefix_.Root() / ("rendered." + extension);
  const std::string command = std::string(PLOTIX_RENDER_PATH) + " -q --dialect " + c.dialect +
                              " '" + plot.string() + "' '" + rendered.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string want = ReadBytes(rendered), got = ReadBytes(saved);
  ASSERT_FALSE(got.empty());
  if (extension == "pdf") {
    want = WithoutCreationDate(want);
    got = WithoutCreationDate(got);
  }
  EXPECT_TRUE(got == want) << got.size() << " bytes against " << want.size();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavePictureTest,
    ::testing::Values(SaveCase{"PlotixPng", "plotix", kPlotixRow, "png"},
                      SaveCase{"PlotixSvg", "plotix", kPlotixRow, "svg"},
                      SaveCase{"PlotixPdf", "plotix", kPlotixRow, "pdf"},
                      SaveCase{"StandardPng", "standard", kWideRectangle, "png"},
                      SaveCase{"StandardSvg", "standard", kWideRectangle, "svg"},
                      SaveCase{"StandardPdf", "standard", kWideRectangle, "PDF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, SavingThroughTheDialogWritesTheChosenFormatAndLaterPagesBeside) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("two.plt", kWideRectangle + "PG;" + kTallRectangle + "PG;"));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const fs::path chosen = prefix_.Root() / "pages";  // no extension: the filter's
  std::string proposed;
  std::string message;
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
    // The user picks the SVG entry of the list of types.
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(1);
    emit types->activated(1);  // what the box says when a user picks an entry
    emit types->textActivated(types->itemText(1));
    dialog->selectFile(QString::fromStdString(chosen.string()));
    // Then the message that names the later page.
    AnswerNextModal([&](QWidget* box) {
      message = box->findChild<QLabel*>("qt_msgbox_label")->text().toStdString();
      QTest::keyClick(box, Qt::Key_Return);
    });
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::keyClick(WidgetOf(Form1), Qt::Key_S, Qt::ControlModifier);
  Application->ProcessMessages();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(proposed, "two.png");
  const fs::path first = prefix_.Root() / "pages.svg", second = prefix_.Root() / "pages-2.svg";
  std::string present;
  for (const auto& entry : fs::directory_iterator(prefix_.Root()))
    present += entry.path().filename().string() + " ";
  ASSERT_TRUE(fs::exists(first)) << present;
  ASSERT_TRUE(fs::exists(second)) << present;
  EXPECT_NE(ReadBytes(first).find("RES BW"), std::string::npos);
  EXPECT_NE(message.find("2 ページ"), std::string::npos) << message;
  EXPECT_NE(message.find(second.string()), std::string::npos) << message;
}

struct RefusedSaveCase {
  const char* name;
  bool displayFirst;
  const char* fileName;
  const char* messageFragment;
};

class RefusedSaveTest : public DisplayTest,
                        public ::testing::WithParamInterface<RefusedSaveCase> {};

TEST_P(RefusedSaveTest, WritesNothingAndSaysWhy) {
  const RefusedSaveCase& c = GetParam();
  if (c.displayFirst) Display(PlotFile("row.HPG", kPlotixRow));
  const fs::path target = prefix_.Root() / c.fileName;
  try {
    Form1->SavePicture(target.string());
    ADD_FAILURE() << "saved";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message.find(c.messageFragment), std::string::npos) << error.Message;
  }
  EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSaveTest,
    ::testing::Values(RefusedSaveCase{"NothingDisplayed", false, "a.png", "データ表示"},
                      RefusedSaveCase{"UnknownExtension", true, "a.jpg", ".png, .svg, .pdf"},
                      RefusedSaveCase{"NoExtension", true, "a", ".png, .svg, .pdf"},
                      RefusedSaveCase{"NoFolder", true, "missing/a.png", "missing/a.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, SaveBeforeAnyDisplaySaysSoAndOpensNoDialog) {
  std::string message;
  AnswerNextModal([&](QWidget* modal) {
    EXPECT_EQ(qobject_cast<QFileDialog*>(modal), nullptr);
    message = modal->findChild<QLabel*>("qt_msgbox_label")->text().toStdString();
    QTest::keyClick(modal, Qt::Key_Return);
  });
  Form1->SavePictureItem()->Click();
  EXPECT_NE(message.find("データ表示"), std::string::npos) << message;
}

// `count` standard pages, each a line of its own length.
std::string StandardPages(int count) {
  std::string bytes = "IN;SP1;";
  for (int page = 0; page < count; ++page)
    bytes += "PA0,0;PD" + std::to_string(1000 + page) + ",0;PG;";
  return bytes;
}

// Answers the next box that asks, with `answer`, and keeps its text.
void AnswerQuestion(QMessageBox::StandardButton answer, std::vector<std::string>* texts) {
  AnswerNextModal([=](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected a question";
    texts->push_back(box->text().toStdString());
    QAbstractButton* button = box->button(answer);
    ASSERT_NE(button, nullptr);
    button->click();
  });
}

// Saving over names that exist asks once for all of them, those of later
// pages too: No writes nothing, Yes replaces them all. Nothing that exists,
// nothing asked.
TEST_F(DisplayTest, SavingOverFilesThatExistAsksOnceForAllOfThem) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("three.plt", StandardPages(3)));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const fs::path first = prefix_.Root() / "x.svg", second = prefix_.Root() / "x-2.svg",
                 third = prefix_.Root() / "x-3.svg";
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
    WriteBytes(second, "earlier page 2");
    WriteBytes(third, "earlier page 3");
    fs::remove(first);
    std::vector<std::string> asked;
    AnswerQuestion(answer, &asked);
    const std::vector<AnsiString> written = Form1->SavePicture(first.string());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("置き換えますか"), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find(second.string()), std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find(third.string()), std::string::npos) << asked[0];
    EXPECT_EQ(asked[0].find(first.string() + "\n"), std::string::npos) << asked[0];  // no such file
    if (answer == QMessageBox::No) {
      EXPECT_TRUE(written.empty());
      EXPECT_FALSE(fs::exists(first));
      EXPECT_EQ(ReadBytes(second), "earlier page 2");
      EXPECT_EQ(ReadBytes(third), "earlier page 3");
    } else {
      EXPECT_EQ(written,
                (std::vector<AnsiString>{first.string(), second.string(), third.string()}));
      EXPECT_NE(ReadBytes(third).find("<svg"), std::string::npos);
    }
  }
  // Saved again over all three: asked once, the chosen name among them.
  std::vector<std::string> asked;
  AnswerQuestion(QMessageBox::Yes, &asked);
  EXPECT_EQ(Form1->SavePicture(first.string()).size(), 3u);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(first.string()), std::string::npos) << asked[0];
  // A name that is free: no question.
  EXPECT_EQ(Form1->SavePicture((prefix_.Root() / "fresh.svg").string()).size(), 3u);
}

// The messages of saving list at most ten names and count the rest; a file
// of more pages than are drawn is told when saved and when printed.
TEST_F(DisplayTest, SaveMessagesListTenNamesAndTellOfPagesLeftOut) {
  UseSettings("[Display]\nDialect=standard\n");
  struct Case {
    const char* name;
    int pages;
    const char* extension;
    std::size_t files;
    std::vector<std::string> told, untold;
  };
  const std::vector<Case> cases = {
      {"twelve", 12, "svg", 12, {"12 ページある", "-11.svg", "ほか 1 個"}, {"-12.svg", "最初の"}},
      {"eleven", 11, "svg", 11, {"-11.svg"}, {"ほか"}},
      {"many",
       1002,
       "svg",
       1000,
       {"1000 ページある", "ほか 989 個", "1002 ページあります", "最初の 1000 ページ"},
       {"-12.svg"}},
      {"many", 1002, "pdf", 1, {"1002 ページあります", "最初の 1000 ページ"}, {"ほか"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "." + c.extension);
    Display(PlotFile(std::string(c.name) + ".plt", StandardPages(c.pages)));
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    const fs::path folder = prefix_.Root() / (std::string(c.name) + "-" + c.extension);
    fs::create_directories(folder);
    const fs::path chosen = folder / (std::string("p.") + c.extension);
    std::string message;
    AnswerNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->selectFile(QString::fromStdString(chosen.string()));
      AnswerNextModal([&](QWidget* box) {
        message = box->findChild<QLabel*>("qt_msgbox_label")->text().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
      });
      static_cast<QDialog*>(dialog)->accept();
    });
    Form1->SavePictureItem()->Click();
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, c.files);
    for (const std::string& text : c.told)
      EXPECT_NE(message.find(text), std::string::npos) << text << "\n" << message;
    for (const std::string& text : c.untold)
      EXPECT_EQ(message.find(text), std::string::npos) << text << "\n" << message;
    EXPECT_LE(std::count(message.begin(), message.end(), '\n'), 16);
  }

  // Printed: the first 1,000 pages, and the message.
  const fs::path pdf = prefix_.Root() / "many-printed.pdf";
  PrintToPdf(pdf);
  std::string message;
  AnswerNextModal([&](QWidget* box) {
    message = box->findChild<QLabel*>("qt_msgbox_label")->text().toStdString();
    QTest::keyClick(box, Qt::Key_Return);
  });
  Form1->Button3->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(PdfPages(pdf), 1000);
  EXPECT_NE(message.find("1002 ページあります"), std::string::npos) << message;
}

// A page beyond what viewers open is saved scaled down, and the message says
// which page and at what scale.
TEST_F(DisplayTest, SavedPagesTooLargeForViewersAreScaledDownAndTold) {
  UseSettings("[Display]\nDialect=standard\n");
  Display(PlotFile("far.plt", "IN;SP1;PA0,0;PD1000,0;PG;PA0,0;PD999999999999999999999,1;"));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const fs::path chosen = prefix_.Root() / "far.pdf";
  std::string message;
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(chosen.string()));
    AnswerNextModal([&](QWidget* box) {
      message = box->findChild<QLabel*>("qt_msgbox_label")->text().toStdString();
      QTest::keyClick(box, Qt::Key_Return);
    });
    static_cast<QDialog*>(dialog)->accept();
  });
  Form1->SavePictureItem()->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_NE(message.find("縮小"), std::string::npos) << message;
  EXPECT_NE(message.find("2 ページ目 (1:4921)"), std::string::npos) << message;
  EXPECT_EQ(message.find("1 ページ目"), std::string::npos) << message;
  // The first page at real size, the second 14,400 pt long.
  const std::string info =
      window_test::Run("pdfinfo -f 1 -l 2 '" + chosen.string() + "' 2>/dev/null");
  std::vector<double> widths;
  const std::regex size(R"(Page +[12] size:\s+([0-9.]+) x ([0-9.]+))");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator();
       ++it) {
    widths.push_back(std::stod((*it)[1]));
  }
  ASSERT_EQ(widths.size(), 2u) << info;
  EXPECT_NEAR(widths[0], (1000 + 160) * 0.025 / 25.4 * 72, 1);
  EXPECT_NEAR(widths[1], 14400, 1);
}

}  // namespace

namespace {

// A damaged display setting is told when a file is displayed, in the words a
// capture uses, and the display goes on with the defaults.
TEST_F(DisplayTest, ADamagedSettingIsToldWhenAFileIsDisplayed) {
  UseSettings("[Display]\nDialect=foo\n");
  const AnsiString problem = LoadLineSettings(SettingsFile().string()).Problem;
  ASSERT_NE(problem.find("2 "), std::string::npos) << problem;
  QString shown;
  AnswerNextModal([&shown](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected the report";
    shown = box->text();
    box->accept();
  });
  Display(PlotFile("plot.HPG", kPlotixRow));
  EXPECT_EQ(shown, vcl_qt::ToQString(problem));
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);  // the default's
}

}  // namespace
