// A listening window on a real line (a pseudo-terminal stands for COM1)
// while its plots are drawn: the bytes that follow a plot are read and
// stored while its picture is drawn, the newest plot is the one shown, a
// stop or a close during a draw stores everything; and the question of a
// standard-looking plot, asked while listening, lets the bytes go on.
//
// A real plot cannot be made reliably slow, so the tests hold a draw at its
// start (the window's OnListenedDrawStart) for as long as they need.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/wait_until.h"
#include "tests/window/pty_form_test.h"
#include "window/dialect_question.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;

// Plots of the instrument's dialect, each ended by its marker.
std::string PlotixPlot(int pen, int y) {
  return "SP" + std::to_string(pen) + ";PU;PA600," + std::to_string(y) + ";PD;PA2400," +
         std::to_string(y) + ";SP\r";
}

// A standard plot, plainly standard by its head: a rectangle twice as wide
// as high. Ends by silence in the instrument's
// dialect, at its page end in the standard one.
const std::string kStandardPlot = "IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;";

// Holds each listened draw at its start until released.
class DrawGate {
 public:
  void Enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++entered_;
    changed_.notify_all();
    // Never for ever: a test that fails must still end.
    changed_.wait_for(lock, 30s, [this] { return open_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int Entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

class ListenDrawTest : public PtyFormTest {
 protected:
  void TearDown() override {
    gate_.Open();
    PtyFormTest::TearDown();
  }

  void HoldDraws() {
    Form1->OnListenedDrawStart = [this] { gate_.Enter(); };
  }

  static bool Pump(const std::function<bool()>& done) {
    return WaitUntil(done, [] { Application->ProcessMessages(); });
  }

  // Whether the stored files hold these plots, each once (in any order:
  // the names of one minute do not sort in the order they were made).
  bool StoredPlotsAre(std::vector<std::string> plots) {
    std::vector<std::string> contents;
    for (const std::string& name : prefix_.CaptureFiles()) {
      contents.push_back(ReadBytes(prefix_.CaptureFolder() / name));
    }
    std::sort(contents.begin(), contents.end());
    std::sort(plots.begin(), plots.end());
    return contents == plots;
  }

  void Restart() {
    delete Form1;
    Form1 = new TForm1(Application);
    Form1->DoCreate();
    Form1->Show();
    Application->ProcessMessages();
  }

  // Presses the key on the question for as long as it is up: a window not
  // yet active when the first press comes would miss it.
  bool Answer(Qt::Key key) {
    return Pump([key] {
      if (DialectQuestion == nullptr) return true;
      PressOn(WidgetOf(DialectQuestion), key);
      return DialectQuestion == nullptr;
    });
  }

  static bool QuestionUp() {
    return DialectQuestion != nullptr && WidgetOf(DialectQuestion)->isVisible();
  }

  std::string SettingsText() { return ReadBytes(prefix_.Root() / "plotix-disp.ini"); }

  // Windows up beside the main one: the questions.
  static int QuestionsShown() {
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      shown += widget->isVisible() && widget != WidgetOf(Form1);
    }
    return shown;
  }

  // Displays the file as the button does, while `tick` runs every 20 ms; what
  // the display raises is recorded.
  void DisplayWhile(const std::string& file, const std::function<void()>& tick) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start(20);
    try {
      Form1->DisplayPlotFile(file);
    } catch (...) {
      Application->HandleException(Form1);
    }
  }

  // Presses the key on the modal question.
  static void AnswerModal(Qt::Key key) { PressOn(QApplication::activeModalWidget(), key); }

  // Presses the key in the window, on its focused control if it has one.
  static void PressOn(QWidget* window, Qt::Key key) {
    window->activateWindow();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr && focus->window() == window ? focus : window, key);
  }

  // The window's picture against the plots drawn one over the other from
  // the first pen colour, as the display draws the instrument's plots.
  struct Comparison {
    int differing = 0;          // pixels
    int inked = 0;              // pixels of the plots drawn
    std::int32_t penCycle = 0;  // after them
  };
  Comparison CompareWithDrawn(const std::vector<std::string>& plots) {
    TBitmap expected;
    expected.SetWidth(kPlotSize);
    expected.SetHeight(kPlotSize);
    Comparison result;
    for (const std::string& plot : plots) {
      const fs::path file = prefix_.Root() / "expected.HPG";
      WriteBytes(file, plot);
      DrawHpgl(file.string(), expected.Canvas(), true, result.penCycle);
    }
    TBitmap* shown = Form1->Image1->Picture()->Bitmap();
    for (int y = 0; y < kPlotSize; ++y) {
      for (int x = 0; x < kPlotSize; ++x) {
        result.differing += shown->Pixel(x, y) != expected.Pixel(x, y);
        result.inked += expected.Pixel(x, y) != clWhite;
      }
    }
    return result;
  }

  DrawGate gate_;
};

// While the first plot's picture is drawn, two more plots arrive, many
// times the line's buffer: both are read and stored before that draw ends.
// Then each is drawn in turn, as the display draws the instrument's plots.
TEST_F(ListenDrawTest, BytesAreStoredWhileAPlotIsDrawn) {
  ListenWith("[Line]\nSilence=5000\n");
  HoldDraws();
  const std::string first = PlotixPlot(1, 1000);
  Send(first);
  ASSERT_TRUE(Pump([&] { return gate_.Entered() == 1; }));
  EXPECT_EQ(Form1->PlotsStored(), 1);

  // Each of them a plot of 4,000 short lines: some 100 KB.
  std::string second = "SP2;PU;PA0,0;PD;", third = "SP1;PU;PA0,0;PD;";
  for (int i = 0; i < 4000; ++i) {
    second += "PA" + std::to_string(i % 3000) + ",2000;";
    third += "PA" + std::to_string(i % 3000) + ",3000;";
  }
  second += "SP\r";
  third += "SP\r";
  Send(second + third);
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 3; }));
  EXPECT_TRUE(StoredPlotsAre({first, second, third}));
  EXPECT_TRUE(StoredFile(Form1->LastPlotFile()) == third);
  // Still the first draw, held: nothing of it reached the window.
  EXPECT_EQ(gate_.Entered(), 1);
  EXPECT_EQ(Form1->DisplayedFile(), "");
  EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clWhite);

  gate_.Open();
  ASSERT_TRUE(Pump([] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));
  EXPECT_EQ(gate_.Entered(), 3);
  EXPECT_EQ(PlotFileName, Form1->LastPlotFile());
  EXPECT_EQ(Form1->Label1->Caption(), Form1->LastPlotFile() + "  (保存 3 件)");
  // Each drawn over the one before, with the pen colours going on: the
  // picture is the three drawn one over the other.
  const Comparison shown = CompareWithDrawn({first, second, third});
  EXPECT_EQ(shown.differing, 0);
  EXPECT_GT(shown.inked, 100);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// A file displayed by hand while a listened plot is drawn: the listened
// plot comes out drawn over it, as if it had come after, and the pen cycle
// goes on from both.
TEST_F(ListenDrawTest, APlotDrawnWhileAFileIsDisplayedComesOverIt) {
  ListenWith("[Line]\nSilence=300\n[Display]\nDialect=plotix\n");
  HoldDraws();
  const std::string listened = PlotixPlot(2, 1000);
  Send(listened);
  ASSERT_TRUE(Pump([&] { return gate_.Entered() == 1; }));
  const std::string byHand = PlotixPlot(2, 500);
  const fs::path file = prefix_.CaptureFolder() / "by-hand.plt";
  WriteBytes(file, byHand);
  Form1->DisplayPlotFile(file.string());
  gate_.Open();
  ASSERT_TRUE(Pump([&] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));

  const Comparison shown = CompareWithDrawn({byHand, listened});
  EXPECT_EQ(shown.differing, 0);
  EXPECT_GT(shown.inked, 100);
  EXPECT_EQ(PenCycle, shown.penCycle);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

struct StopCase {
  const char* name;
  bool close;  // the window is closed, not Escape pressed
};

class ListenDrawStopTest : public ListenDrawTest, public ::testing::WithParamInterface<StopCase> {};

// Escape or closing the window while a draw is held: listening ends, the
// plot in progress is stored whole, and the draw is let go or waited for.
TEST_P(ListenDrawStopTest, StoresEveryByteAndEndsTheDrawCleanly) {
  const StopCase& c = GetParam();
  ListenWith("[Line]\nSilence=100000\n");
  HoldDraws();
  const std::string first = PlotixPlot(1, 1000);
  Send(first);
  ASSERT_TRUE(Pump([&] { return gate_.Entered() == 1; }));
  const std::string rest = "SP2;PU;PA600,2000;PD;PA2400,2000;";
  Send(rest);
  ASSERT_TRUE(Pump([&] { return StoredPlotsAre({first, rest}); }));
  if (c.close) {
    // The draw goes on while the window is destroyed; it is waited for.
    std::thread opener([this] {
      std::this_thread::sleep_for(300ms);
      gate_.Open();
    });
    Form1->Close();
    Application->ProcessMessages();
    EXPECT_FALSE(Form1->Listening());
    EXPECT_TRUE(StoredPlotsAre({first, rest}));
    delete Form1;
    Form1 = nullptr;
    opener.join();
    EXPECT_LE(gate_.Entered(), 1);
  } else {
    QTest::keyClick(WidgetOf(Form1), Qt::Key_Escape);
    Application->ProcessMessages();
    EXPECT_FALSE(Form1->Listening());
    EXPECT_TRUE(StoredPlotsAre({first, rest}));
    gate_.Open();
    // The plot stored by the stop is drawn after the first.
    ASSERT_TRUE(Pump([] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));
    EXPECT_EQ(StoredFile(Form1->DisplayedFile()), rest);
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenDrawStopTest,
                         ::testing::Values(StopCase{"Escape", false}, StopCase{"Close", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With "全体表示" on, each listened standard plot comes into the plot view
// whole as soon as its picture is ready, whatever the view showed before.
TEST_F(ListenDrawTest, TheViewShowsEachNewPlotWhole) {
  Form1->SetFitView(true);
  ListenWith("[Line]\nSilence=300\n[Display]\nDialect=standard\n");
  Send(kStandardPlot + "PG;");
  ASSERT_TRUE(Pump([] {
    return Form1->PlotsStored() == 1 && Form1->DisplayedFile() == Form1->LastPlotFile();
  }));
  ASSERT_TRUE(Form1->ViewShown());
  Form1->View1->ZoomIn();
  ASSERT_GT(Form1->View1->Zoom(), 1);
  Send("IN;SP1;PU0,0;PD2000,0,2000,4000,0,4000,0,0;PG;");
  ASSERT_TRUE(Pump([] {
    return Form1->PlotsStored() == 2 && Form1->DisplayedFile() == Form1->LastPlotFile();
  }));
  EXPECT_TRUE(Form1->ViewShown());
  EXPECT_EQ(Form1->View1->Zoom(), 1);
  EXPECT_EQ(Form1->ViewPage(), 0u);
  EXPECT_EQ(Form1->RunPlots().back(), Form1->LastPlotFile());
  EXPECT_EQ(Form1->RunPlots().size(), 2u);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// ---- The question of a standard-looking plot ----------------------------

struct QuestionCase {
  const char* name;
  Qt::Key key;
  const char* saved;
  TDialect drawn;
};

class ListenQuestionTest : public ListenDrawTest,
                           public ::testing::WithParamInterface<QuestionCase> {};

// No dialect chosen: the first standard-looking plot is stored and asks;
// the bytes sent while the question is up are stored; the answer is saved,
// the plot is drawn in its dialect, and the question never comes again.
TEST_P(ListenQuestionTest, AStandardLookingPlotAsksAndTheBytesGoOn) {
  const QuestionCase& c = GetParam();
  ListenWith("[Line]\nSilence=300\n");
  Send(kStandardPlot);
  ASSERT_TRUE(Pump(QuestionUp));
  ASSERT_EQ(Form1->PlotsStored(), 1);
  const AnsiString asked = Form1->LastPlotFile();
  EXPECT_EQ(StoredFile(asked), kStandardPlot);
  EXPECT_TRUE(Form1->Listening());

  // An instrument's plot while the question is up: stored, not drawn yet.
  const std::string during = PlotixPlot(2, 1000);
  Send(during);
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 2; }));
  EXPECT_EQ(StoredFile(Form1->LastPlotFile()), during);
  EXPECT_TRUE(QuestionUp());
  EXPECT_EQ(Form1->DisplayedFile(), "");

  ASSERT_TRUE(Answer(c.key));
  EXPECT_NE(SettingsText().find(std::string("\nDialect=") + c.saved + "\n"), std::string::npos)
      << SettingsText();
  // Once answered, the plot asked about is drawn in the dialect chosen, and
  // then the one stored meanwhile, in its own.
  ASSERT_TRUE(Pump([] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);
  EXPECT_EQ(Form1->RunPlots().front(), asked);

  // The next standard plot asks nothing and is drawn in the dialect chosen.
  Send(kStandardPlot);
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 3; }));
  ASSERT_TRUE(Pump([] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));
  EXPECT_EQ(Form1->DisplayedDialect(), c.drawn);
  EXPECT_EQ(DialectQuestion, nullptr);

  // Nor in the next run.
  Form1->StopListening();
  Restart();
  Form1->StartListening();
  Send(kStandardPlot);
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 1; }));
  ASSERT_TRUE(Pump([] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));
  EXPECT_EQ(Form1->DisplayedDialect(), c.drawn);
  EXPECT_EQ(DialectQuestion, nullptr);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenQuestionTest,
                         ::testing::Values(QuestionCase{"EnterDrawsStandard", Qt::Key_Return,
                                                        "auto", TDialect::Standard},
                                           QuestionCase{"EscapeKeepsTheInstruments", Qt::Key_Escape,
                                                        "plotix", TDialect::Plotix}),
                         [](const auto& info) { return std::string(info.param.name); });

// With nothing stored after it, the plot asked about is drawn in the
// dialect chosen, fitted whole into the picture.
TEST_F(ListenDrawTest, ThePlotAskedAboutIsDrawnInTheDialectChosen) {
  ListenWith("[Line]\nSilence=300\n");
  Send(kStandardPlot);
  ASSERT_TRUE(Pump(QuestionUp));
  const AnsiString asked = Form1->LastPlotFile();
  ASSERT_TRUE(Answer(Qt::Key_Return));
  ASSERT_TRUE(Pump([&] { return Form1->DisplayedFile() == asked; }));
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Standard);
  // The rectangle's bottom edge, fitted: row 369 inked across the middle.
  TBitmap* shown = Form1->Image1->Picture()->Bitmap();
  int ink = 0;
  for (int y = 366; y <= 372; ++y) ink += shown->Pixel(250, y) != clWhite;
  EXPECT_GT(ink, 0);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// The instrument's plots never ask, and leave the settings file as it was.
TEST_F(ListenDrawTest, TheInstrumentsPlotsNeverAsk) {
  const std::string settings = "[Line]\nSilence=300\n";
  ListenWith(settings);
  for (int i = 1; i <= 3; ++i) {
    Send(PlotixPlot(i, 1000 * i));
    ASSERT_TRUE(Pump([&] {
      return Form1->PlotsStored() == i && Form1->DisplayedFile() == Form1->LastPlotFile();
    }));
    EXPECT_EQ(DialectQuestion, nullptr);
  }
  Form1->StopListening();
  EXPECT_EQ(SettingsText(), settings);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// A file displayed while listening's question is up asks nothing more: the
// display's question stands for both, and its answer draws both plots.
TEST_F(ListenDrawTest, TheDisplayTakesOverListeningsQuestion) {
  ListenWith("[Line]\nSilence=300\n");
  Send(kStandardPlot);
  ASSERT_TRUE(Pump(QuestionUp));
  const AnsiString listened = Form1->LastPlotFile();
  const fs::path file = prefix_.CaptureFolder() / "by-hand.plt";
  WriteBytes(file, kStandardPlot);

  int most = 0;
  bool answered = false;
  DisplayWhile(file.string(), [&] {
    most = std::max(most, QuestionsShown());
    QWidget* modal = QApplication::activeModalWidget();
    if (answered || modal == nullptr || !modal->isVisible()) return;
    answered = true;
    AnswerModal(Qt::Key_Return);
  });
  ASSERT_TRUE(answered);
  EXPECT_EQ(most, 1);
  EXPECT_NE(SettingsText().find("\nDialect=auto\n"), std::string::npos) << SettingsText();
  // Then the plot listening asked about, in the dialect chosen.
  ASSERT_TRUE(Pump([&] { return Form1->DisplayedFile() == listened; }));
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Standard);
  EXPECT_FALSE(Form1->ListenedPlotAwaitsAnswer());
  EXPECT_EQ(QuestionsShown(), 0);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// A standard-looking plot listened to while the display's question is up
// waits for that answer, and is drawn as it says.
TEST_F(ListenDrawTest, ListeningWaitsForTheDisplaysQuestion) {
  ListenWith("[Line]\nSilence=300\n");
  const fs::path file = prefix_.CaptureFolder() / "by-hand.plt";
  WriteBytes(file, kStandardPlot);

  int most = 0;
  bool sent = false, answered = false;
  DisplayWhile(file.string(), [&] {
    most = std::max(most, QuestionsShown());
    QWidget* modal = QApplication::activeModalWidget();
    if (answered || modal == nullptr || !modal->isVisible()) return;
    if (!sent) {
      sent = true;
      Send(kStandardPlot);
    }
    // Stored and drawn as far as the question: a second question would be
    // up by now.
    if (!Form1->ListenedPlotAwaitsAnswer() && most < 2) return;
    answered = true;
    AnswerModal(Qt::Key_Escape);
  });
  ASSERT_TRUE(answered);
  EXPECT_EQ(most, 1);
  EXPECT_NE(SettingsText().find("\nDialect=plotix\n"), std::string::npos) << SettingsText();
  ASSERT_TRUE(Pump([] { return Form1->DisplayedFile() == Form1->LastPlotFile(); }));
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);
  EXPECT_FALSE(Form1->ListenedPlotAwaitsAnswer());
  EXPECT_EQ(QuestionsShown(), 0);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
