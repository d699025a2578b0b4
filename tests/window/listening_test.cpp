// Listening, showing after a capture and Escape during a capture's wait, in
// process: the fake device stands behind COM1 and the window runs its own
// message processing while the test waits, as the application's loop would.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <chrono>
#include <thread>

#include "platform/win32/fake_comm.h"
#include "tests/window/main_form_test_support.h"
#include "tests/wait_until.h"
#include "window/texts.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;

class ListeningTest : public FormTest {
 protected:
  // Short waits keep the tests quick; the defaults are the original's.
  void UseSettings(const std::string& extra = "") {
    WriteBytes(prefix_.Root() / "plotix-disp.ini",
               "[Line]\nSilence=300\nFirstByteWait=900\n" + extra);
  }

  static bool Pump(const std::function<bool()>& done) {
    return WaitUntil(done, [] { Application->ProcessMessages(); });
  }

  std::string CaptureFile(const std::string& name) {
    return ReadBytes(prefix_.CaptureFolder() / name);
  }

  // The picture of a file as "データ表示" draws it on a fresh bitmap.
  static TColor DrawnPixel(const fs::path& file, int x, int y) {
    TBitmap bitmap;
    bitmap.SetWidth(kPlotSize);
    bitmap.SetHeight(kPlotSize);
    RestartPenCycle();
    DrawHpgl(file.string(), bitmap.Canvas(), true);
    return bitmap.Pixel(x, y);
  }

  static void PressEscape() {
    QTest::keyClick(WidgetOf(Form1), Qt::Key_Escape);
    Application->ProcessMessages();
  }

  FakeCommDevice device_{"COM1"};
};

// Three plots, each ended its own way, become three files, each displayed as
// it is stored; the label names the last and counts them.
TEST_F(ListeningTest, EachPlotIsAFileOfItsOwnAndIsDisplayedAsItArrives) {
  UseSettings();
  Form1->ListenItem()->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(Form1->Listening());
  EXPECT_TRUE(Form1->ListenItem()->Checked());
  EXPECT_EQ(Form1->Button2->Caption(), std::string("連続受信中"));
  EXPECT_TRUE(device_.IsOpen());

  // A plot ended by the marker, with the line feed some instruments add.
  device_.Receive("SP1;PU;PA600,1000;PD;PA2400,1000;SP\r\n");
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 1; }));
  std::vector<std::string> files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(CaptureFile(files[0]), "SP1;PU;PA600,1000;PD;PA2400,1000;SP\r");
  EXPECT_EQ(PlotFileName, "c:\\plotix\\" + files[0]);
  EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clGreen);
  EXPECT_EQ(Form1->Label1->Caption(), "c:\\plotix\\" + files[0] + "  (保存 1 件)");

  // One ended by silence, in two parts; nothing is shown before its end.
  device_.Receive("SP2;PU;PA600,2000;");
  std::this_thread::sleep_for(100ms);
  Application->ProcessMessages();
  device_.Receive("PD;PA2400,2000;");
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 2; }));
  files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string second = Form1->LastPlotFile();
  EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() / second.substr(std::string("c:\\plotix\\").size())),
            "SP2;PU;PA600,2000;PD;PA2400,2000;");
  EXPECT_EQ(PlotFileName, second);

  // Two plots in one burst: the marker splits them.
  device_.Receive("SP1;PU;PA0,0;SP\rSP2;PU;PA10,10;SP\r");
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 4; }));
  files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 4u);
  std::vector<std::string> contents;
  for (const std::string& name : files) contents.push_back(CaptureFile(name));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents,
            (std::vector<std::string>{"SP1;PU;PA0,0;SP\r", "SP1;PU;PA600,1000;PD;PA2400,1000;SP\r",
                                      "SP2;PU;PA10,10;SP\r", "SP2;PU;PA600,2000;PD;PA2400,2000;"}));
  EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() /
                      Form1->LastPlotFile().substr(std::string("c:\\plotix\\").size())),
            "SP2;PU;PA10,10;SP\r");
  EXPECT_EQ(Form1->Label1->Caption(), Form1->LastPlotFile() + "  (保存 4 件)");

  // Escape ends listening and frees the port; the next listen opens it again.
  PressEscape();
  EXPECT_FALSE(Form1->Listening());
  EXPECT_FALSE(Form1->ListenItem()->Checked());
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_EQ(prefix_.CaptureFiles().size(), 4u);  // no empty file
  Form1->ListenItem()->Click();
  EXPECT_TRUE(device_.IsOpen());
  EXPECT_EQ(device_.OpenCount(), 2);
  Form1->ListenItem()->Click();  // unchecking ends it too
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// The picture shown while listening is the one "データ表示" draws.
TEST_F(ListeningTest, DisplaysAsTheDisplayCommandDraws) {
  UseSettings();
  Form1->StartListening();
  device_.Receive("SP3;PU;PA300,300;PD;PA3000,2500;PA300,2500;SP\r");
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 1; }));
  const fs::path file =
      prefix_.CaptureFolder() / Form1->LastPlotFile().substr(std::string("c:\\plotix\\").size());
  TBitmap shown;
  shown.Assign(Form1->Image1->Picture()->Bitmap());
  Form1->StopListening();
  int compared = 0;
  for (int y = 0; y < kPlotSize; y += 7) {
    for (int x = 0; x < kPlotSize; x += 7) {
      ASSERT_EQ(shown.Pixel(x, y), DrawnPixel(file, x, y)) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

// Ending listening stores the plot in progress; closing the window ends it.
TEST_F(ListeningTest, StoppingOrClosingKeepsThePlotInProgress) {
  WriteBytes(prefix_.Root() / "plotix-disp.ini", "[Line]\nSilence=100000\n");
  Form1->StartListening();
  device_.Receive("PU;PA1,1;PD;");
  ASSERT_TRUE(Pump([&] { return !prefix_.CaptureFiles().empty(); }));
  Application->ProcessMessages();
  Form1->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(Form1->Listening());
  EXPECT_FALSE(device_.IsOpen());
  const std::vector<std::string> files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(CaptureFile(files[0]), "PU;PA1,1;PD;");
  EXPECT_EQ(Form1->PlotsStored(), 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

struct GoneCase {
  const char* name;
  std::string sent;  // before the device goes; "" : nothing
};

class ListeningGoneTest : public ListeningTest, public ::testing::WithParamInterface<GoneCase> {};

// A device that goes away ends listening with the capture's message; what it
// sent is kept.
TEST_P(ListeningGoneTest, EndsWithTheCapturesMessageAndKeepsTheBytes) {
  const GoneCase& c = GetParam();
  WriteBytes(prefix_.Root() / "plotix-disp.ini", "[Line]\nSilence=100000\n");
  Form1->StartListening();
  if (!c.sent.empty()) {
    device_.Receive(c.sent);
    ASSERT_TRUE(Pump([&] {
      const auto files = prefix_.CaptureFiles();
      return files.size() == 1 && CaptureFile(files[0]).size() == c.sent.size();
    }));
  }
  device_.Unplug();
  ASSERT_TRUE(Pump([&] { return !Form1->Listening(); }));
  EXPECT_FALSE(Form1->ListenItem()->Checked());
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  ASSERT_EQ(errors_.size(), 1u);
  const std::vector<std::string> files = prefix_.CaptureFiles();
  if (c.sent.empty()) {
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(errors_[0],
              "The device went away during the capture.\n"
              "Nothing was received; no file was kept.");
  } else {
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CaptureFile(files[0]), c.sent);
    EXPECT_EQ(errors_[0], "The device went away during the capture.\n" +
                              std::to_string(c.sent.size()) + " bytes were stored in c:\\plotix\\" +
                              files[0] + ".");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListeningGoneTest,
                         ::testing::Values(GoneCase{"WhileIdle", ""},
                                           GoneCase{"DuringAPlot", "PU;PA1,1;PD;PA2,2;"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The context menu offers listening after the line settings, with Ctrl+R.
TEST_F(ListeningTest, TheContextMenuOffersListeningWithItsShortcut) {
  std::vector<std::string> captions;
  for (TMenuItem* item : Form1->PopupMenu1()->Items()) captions.push_back(item->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"通信設定...", "連続受信", "描画方式...",
                                                "全体表示", "画像を保存…", "言語 (Language)..."}));
  EXPECT_EQ(Form1->ListenItem()->ShortCut(), "Ctrl+R");
  UseSettings();
  QTest::keyClick(WidgetOf(Form1), Qt::Key_R, Qt::ControlModifier);
  Application->ProcessMessages();
  EXPECT_TRUE(Form1->Listening());
  QTest::keyClick(WidgetOf(Form1), Qt::Key_R, Qt::ControlModifier);
  Application->ProcessMessages();
  EXPECT_FALSE(Form1->Listening());
  EXPECT_FALSE(device_.IsOpen());
}

TEST_F(ListeningTest, APortThatCannotOpenShowsTheCapturesMessageAndDoesNotListen) {
  device_.FailOpen(ERROR_ACCESS_DENIED);
  Form1->ListenItem()->Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].rfind("ポートをオープンできませんでした\nCOM1 (/", 0), 0u) << errors_[0];
  EXPECT_FALSE(Form1->Listening());
  EXPECT_FALSE(Form1->ListenItem()->Checked());
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
}

TEST_F(ListeningTest, TheReceiveButtonDoesNothingWhileListening) {
  UseSettings();
  Form1->StartListening();
  Form1->Button2->Click();
  EXPECT_TRUE(Form1->Listening());
  EXPECT_EQ(device_.OpenCount(), 1);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  Form1->StopListening();
}

// ---- A capture: showing what it stored, and Escape during its wait -------

// Runs a capture while a timer plays the device's part: `step` is called on
// each tick once the port is open, with the number of its earlier calls that
// returned true, until it has done so `steps` times.
void CaptureWhile(FakeCommDevice& device, int steps, const std::function<bool(int)>& step) {
  int done = 0;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (done >= steps || !device.IsOpen()) return;
    if (step(done)) ++done;
  });
  timer.start();
  Form1->Button2->Click();
}

void CaptureWhile(FakeCommDevice& device, const std::function<void()>& onOpen) {
  CaptureWhile(device, 1, [&](int) {
    if (!device.ReadPending()) return false;
    onOpen();
    return true;
  });
}

struct ShowCase {
  const char* name;
  const char* setting;  // the [Capture] line, or "" for none
  bool shown;
};

class ShowAfterCaptureTest : public ListeningTest,
                             public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowAfterCaptureTest, ShowsTheStoredPlotOnlyWhenOn) {
  const ShowCase& c = GetParam();
  WriteBytes(prefix_.Root() / "plotix-disp.ini", std::string("[Capture]\n") + c.setting + "\n");
  CaptureWhile(device_, [&] { device_.Receive("SP1;PU;PA600,1000;PD;PA2400,1000;SP\r"); });
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::vector<std::string> files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  if (c.shown) {
    EXPECT_EQ(PlotFileName, "c:\\plotix\\" + files[0]);
    EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clGreen);
  } else {
    EXPECT_EQ(PlotFileName, "");
    EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clWhite);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowAfterCaptureTest,
                         ::testing::Values(ShowCase{"Default", "", false},
                                           ShowCase{"Off", "ShowAfterCapture=false", false},
                                           ShowCase{"On", "ShowAfterCapture=true", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Listening and showing after a capture display through the display's own
// road, so each plot is drawn in the dialect of the settings (auto: its own).
TEST_F(ListeningTest, PlotsAreDisplayedInTheDialectOfTheSettings) {
  UseSettings("[Display]\nDialect=auto\n[Capture]\nShowAfterCapture=true\n");
  // The bottom edge of a standard rectangle twice as wide as high, fitted
  // into the plot: row 369 from x 10 to 489.
  const auto fittedEdge = [] {
    TBitmap* shown = Form1->Image1->Picture()->Bitmap();
    int ink = 0;
    for (int y = 366; y <= 372; ++y) ink += shown->Pixel(250, y) != clWhite;
    return ink > 0 && shown->Pixel(5, 369) == clWhite;
  };
  Form1->StartListening();
  device_.Receive("in;sp1;pu0,0;pd4000,0,4000,2000,0,2000,0,0;");
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 1; }));
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Standard);
  EXPECT_TRUE(fittedEdge());
  device_.Receive("SP1;PU;PA600,1000;PD;PA2400,1000;SP\r");
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 2; }));
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Plotix);
  EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clGreen);
  Form1->StopListening();
  ASSERT_TRUE(errors_.empty()) << errors_.front();

  CaptureWhile(device_, [&] { device_.Receive("in;sp1;pu0,0;pd4000,0,4000,2000,0,2000,0,0;"); });
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(prefix_.CaptureFiles().size(), 3u);
  EXPECT_EQ(Form1->DisplayedDialect(), TDialect::Standard);
  EXPECT_TRUE(fittedEdge());
}

TEST_F(ListeningTest, ACaptureThatStoredNothingShowsNothing) {
  WriteBytes(prefix_.Root() / "plotix-disp.ini",
             "[Line]\nFirstByteWait=100\nSilence=100\n"
             "[Capture]\nShowAfterCapture=true\n");
  Form1->Button2->Click();
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(prefix_.CaptureFiles().empty());
  EXPECT_EQ(PlotFileName, "");
}

// Escape while the capture waits for its first byte ends the wait at once,
// as silence would: no file, no message, the port closed.
TEST_F(ListeningTest, EscapeEndsTheWaitOfACapture) {
  const auto start = std::chrono::steady_clock::now();
  CaptureWhile(device_, [] { PressEscape(); });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 10s);  // the default wait is 33 s
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(prefix_.CaptureFiles().empty());
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_LE(device_.CountOf(CommCallKind::ReadFile), 2u);
}

// Once bytes arrive, Escape no longer ends the capture.
TEST_F(ListeningTest, EscapeWhileReceivingChangesNothing) {
  WriteBytes(prefix_.Root() / "plotix-disp.ini", "[Line]\nSilence=500\n");
  CaptureWhile(device_, 2, [&](int done) {
    if (done == 0) {
      if (!device_.ReadPending()) return false;
      device_.Receive("PA1;");
      return true;
    }
    if (Form1->Button2->Caption() != std::string("受信中")) return false;
    PressEscape();
    device_.Receive("PA2;SP\r");
    return true;
  });
  const std::vector<std::string> files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(CaptureFile(files[0]), "PA1;PA2;SP\r");
}

}  // namespace
