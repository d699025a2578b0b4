// The capture command in-process: the fake device stands behind COM1 and
// plays the line from a thread of its own, ending reads as their time-out
// would; the window's other commands run from timers inside the capture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "platform/vcl/dates.h"
#include "platform/vcl/printers.h"
#include "platform/win32/fake_comm.h"
#include "tests/window/main_form_test_support.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;


// ---- The device's side of the line ------------------------------------------

// What the window's timer and the device's thread share: actions released
// to the window and actions it has run.
struct ActionGate {
  std::atomic<int> released{0};
  std::atomic<int> done{0};
};

struct Step {
  enum Kind { Send, Drain, Silence, RunActions, Unplug } kind;
  std::string bytes;
  int count = 1;
};
Step Send(std::string bytes) { return {Step::Send, std::move(bytes)}; }
// Waits until the capture has taken every byte so far and waits for more.
Step Drain() { return {Step::Drain, {}}; }
// Ends that many reads as their time-out would, each once it waits.
Step Silence(int reads = 1) { return {Step::Silence, {}, reads}; }
// Lets the window run its queued actions up to this many, and waits for them.
Step RunActions(int count) { return {Step::RunActions, {}, count}; }
// The device goes away: the pending read and every later one fail.
Step Unplug() { return {Step::Unplug, {}}; }

// Plays the steps on the fake device from a thread of its own.
class DevicePlayer {
 public:
  DevicePlayer(FakeCommDevice& device, std::vector<Step> steps, ActionGate& gate)
      : thread_([this, &device, steps = std::move(steps), &gate] {
          for (const Step& step : steps) {
            if (!Play(device, step, gate)) {
              failed_ = true;
              return;
            }
          }
        }) {}
  ~DevicePlayer() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Failed() const { return failed_; }

 private:
  template <class Condition>
  static bool WaitUntil(Condition condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  static bool Drained(FakeCommDevice& device) {
    return WaitUntil([&] { return device.ReadPending() && device.InputQueued() == 0; }, 5s);
  }

  static bool Play(FakeCommDevice& device, const Step& step, ActionGate& gate) {
    switch (step.kind) {
      case Step::Send:
        device.Receive(step.bytes);
        return true;
      case Step::Drain:
        return Drained(device);
      case Step::Silence:
        for (int i = 0; i < step.count; ++i) {
          if (!Drained(device) || !device.ExpireRead()) return false;
        }
        return true;
      case Step::RunActions:
        gate.released.store(step.count);
        return WaitUntil([&] { return gate.done.load() >= step.count; }, 20s);
      case Step::Unplug:
        if (!Drained(device)) return false;
        device.Unplug();
        return true;
    }
    return false;
  }

  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// ---- The fixture --------------------------------------------------------------

class CaptureTest : public FormTest {
 protected:
  // Clicks "データ受信" while the device plays the steps and the window
  // runs the actions, one per timer tick, while the capture runs.
  void Capture(std::vector<Step> steps) {
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [this] {
      if (!Form1->Capturing()) return;
      const std::string caption = Form1->Button2->Caption();
      if (captions_.empty() || captions_.back() != caption) captions_.push_back(caption);
      if (nextAction_ < actions_.size() && static_cast<int>(nextAction_) < gate_.released.load()) {
        auto action = actions_[nextAction_++];
        action();
        gate_.done.fetch_add(1);
      }
    });
    ticker.start();
    // The device plays once the port is open: opening discards what came before.
    steps.insert(steps.begin(), Drain());
    DevicePlayer player(device_, std::move(steps), gate_);
    Form1->Button2->Click();
    ticker.stop();
    // Bytes that come after the end are not the capture's business.
    player.Join();
    EXPECT_FALSE(player.Failed()) << "the device's script did not run through";
  }

  // The one file the capture folder holds.
  std::string OnlyCaptureFile() {
    const std::vector<std::string> files = prefix_.CaptureFiles();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : ReadBytes(prefix_.CaptureFolder() / files[0]);
  }

  // Dark pixels where "Receive end." is written on the window.
  int ReceiveEndInk() {
    const QImage window = Grab(Form1);
    int dark = 0;
    for (int y = 320; y < 334; ++y) {
      for (int x = 20; x < 90; ++x) dark += qGray(window.pixel(x, y)) < 80;
    }
    return dark;
  }

  size_t Reads() const { return device_.CountOf(CommCallKind::ReadFile); }

  FakeCommDevice device_{"COM1"};
  std::vector<std::function<void()>> actions_;
  size_t nextAction_ = 0;
  ActionGate gate_;
  std::vector<std::string> captions_;
};

// ---- What a transfer leaves in the file ---------------------------------------

std::string AllByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

struct TransferCase {
  const char* name;
  std::vector<Step> steps;
  std::string expectedFile;
};

class TransferTest : public CaptureTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTest, StoresEveryByteUpToTheEnd) {
  const TransferCase& c = GetParam();
  Capture(c.steps);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(OnlyCaptureFile(), c.expectedFile);
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_EQ(Form1->CommX1->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(device_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferTest,
    ::testing::Values(
        TransferCase{"MarkerEndsAndWhatFollowsIsDropped",
                     {Send("IN;SP1;PA10,20;SP\r\nPA99;")},
                     "IN;SP1;PA10,20;SP\r"},
        TransferCase{"OnlyTheMarker", {Send("SP\r")}, "SP\r"},
        TransferCase{"MarkerBytesMustFollowDirectly",
                     {Send("PA1,2;SP;\r"), Silence()},
                     "PA1,2;SP;\r"},
        TransferCase{"LowerCaseIsNoMarker", {Send("PU;sp\r"), Silence()}, "PU;sp\r"},
        TransferCase{"MarkerInTheMiddleEndsThere", {Send("PU;SP\rPD;PA1,1;")}, "PU;SP\r"},
        TransferCase{"SilenceInTheMiddleEnds",
                     {Send("PU;PA1,1;"), Silence(), Send("PD;PA2,2;")},
                     "PU;PA1,1;"},
        TransferCase{"MarkerAcrossReads",
                     {Send("PA1;S"), Drain(), Send("P"), Drain(), Send("\r")},
                     "PA1;SP\r"},
        TransferCase{"EveryByteValueUnchanged",
                     {Send(AllByteValues()), Send(std::string("\x00\x1A\xFF", 3)), Send("SP\r")},
                     AllByteValues() + std::string("\x00\x1A\xFF", 3) + "SP\r"},
        TransferCase{"FirstByteAfterTenSilentReads", {Silence(10), Send("SP\r")}, "SP\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The wait and the captions ----------------------------------------------

TEST_F(CaptureTest, SilentDeviceGivesUpAfterElevenReadsAndLeavesNoFile) {
  Capture({Silence(11)});

  EXPECT_EQ(Reads(), 11u);  // no twelfth call
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(prefix_.CaptureFiles().empty());
  EXPECT_EQ(captions_, std::vector<std::string>{std::string("受信待ち")});
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_GT(ReceiveEndInk(), 20);
}

TEST_F(CaptureTest, CaptionsFollowTheStates) {
  // A timer tick while waiting, and one while receiving.
  actions_ = {[] {}, [] {}};
  Capture({Drain(), RunActions(1), Send("PA1;"), Drain(), RunActions(2), Send("SP\r")});
  EXPECT_EQ(captions_, (std::vector<std::string>{std::string("受信待ち"), std::string("受信中")}));
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_EQ(OnlyCaptureFile(), "PA1;SP\r");
}

TEST_F(CaptureTest, ConfiguresTheTenSettingsAndClosesThePort) {
  Capture({Send("SP\r")});
  EXPECT_EQ(Form1->CommX1->BitRate(), 38400);
  EXPECT_EQ(Form1->CommX1->BufLenReceive(), 16384);
  EXPECT_EQ(Form1->CommX1->BufLenTrans(), 1024);
  EXPECT_EQ(Form1->CommX1->CharSize(), 8);
  EXPECT_EQ(Form1->CommX1->FlowCtrl(), cfcNone);
  EXPECT_EQ(Form1->CommX1->ParityBit(), cpbNone);
  EXPECT_EQ(Form1->CommX1->PortNo(), 1);
  EXPECT_EQ(Form1->CommX1->StopBit(), csb1);
  EXPECT_EQ(Form1->CommX1->TimeOutReceive(), 3000);
  EXPECT_EQ(Form1->CommX1->TimeOutTrans(), 3000);
  // What the driver was given.
  EXPECT_EQ(device_.State().BaudRate, 38400u);
  EXPECT_EQ(device_.State().ByteSize, 8);
  EXPECT_EQ(device_.InputQueueSize(), 16384u);
  EXPECT_EQ(device_.OpenCount(), 1);
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_EQ(device_.CountOf(CommCallKind::WriteFile), 0u);
}

TEST_F(CaptureTest, ReceiveEndVanishesWhenTheImageIsRepainted) {
  Capture({Send("SP\r")});
  ASSERT_GT(ReceiveEndInk(), 20);
  Form1->Button4->Click();
  EXPECT_EQ(ReceiveEndInk(), 0);
}

TEST_F(CaptureTest, CaptureLeavesThePlotStateAlone) {
  const fs::path shown = prefix_.Root() / "shown.HPG";
  WriteBytes(shown, "SP1;PU;PA600,1000;PD;PA2400,1000;");
  ChooseFile(shown);
  Form1->Button1->Click();
  PenCycle = 2;
  TBitmap before;
  before.Assign(PlotBitmap);

  Capture({Send("SP2;PA1,1;SP\r")});

  EXPECT_EQ(OnlyCaptureFile(), "SP2;PA1,1;SP\r");
  EXPECT_EQ(PlotFileName, shown.string());
  EXPECT_EQ(Form1->Label1->Caption(), shown.string());
  EXPECT_EQ(PenCycle, 2);
  EXPECT_EQ(PlotBitmap->Pixel(100, 100), before.Pixel(100, 100));
  EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clGreen);
}

// ---- Failures ----------------------------------------------------------------

TEST_F(CaptureTest, MissingFolderOpensNoPortAndShowsTheError) {
  fs::remove_all(prefix_.CaptureFolder());
  Form1->Button2->Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("not found"), std::string::npos) << errors_[0];
  EXPECT_EQ(device_.OpenCount(), 0);
  EXPECT_EQ(device_.CountOf(CommCallKind::CreateFile), 0u);
  EXPECT_FALSE(fs::exists(prefix_.CaptureFolder()));  // never created
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_GT(ReceiveEndInk(), 20);
}

TEST_F(CaptureTest, PortThatCannotOpenLeavesNoFileAndShowsTheError) {
  device_.FailOpen(ERROR_ACCESS_DENIED);
  Form1->Button2->Click();
  ASSERT_EQ(errors_.size(), 1u);
  // The component's message, then a line on the device (its own tests
  // check the reasons).
  const std::string firstLine = "ポートをオープンできませんでした";
  EXPECT_EQ(errors_[0].substr(0, firstLine.size() + 1), firstLine + "\n") << errors_[0];
  EXPECT_EQ(errors_[0].substr(firstLine.size() + 1, 7), "COM1 (/") << errors_[0];
  EXPECT_TRUE(prefix_.CaptureFiles().empty());
  EXPECT_EQ(Form1->CommX1->Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_GT(ReceiveEndInk(), 20);

  // The next capture works.
  errors_.clear();
  device_.FailOpen(0);
  Capture({Send("SP\r")});
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(OnlyCaptureFile(), "SP\r");
}

// A full disk, played by the file size limit: writes past it fail as a full
// disk's would (EFBIG, its signal ignored), for this process only.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_{};
  sighandler_t savedSignal_;
};

TEST_F(CaptureTest, WriteThatFailsKeepsTheBytesBeforeIt) {
  {
    FileSizeLimit limit(5);
    Capture({Send("PA1,2;PA3,4;SP\r")});
  }
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("Disk full"), std::string::npos) << errors_[0];
  EXPECT_EQ(OnlyCaptureFile(), "PA1,2");
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_FALSE(device_.IsOpen());
}

// ---- Captures in the same minute -----------------------------------------------

// Waits out the end of a minute, so that the next few captures share one.
void StayInOneMinute() {
  if (std::stoi(FormatDateTime("ss", Now())) >= 55) std::this_thread::sleep_for(6s);
}

TEST_F(CaptureTest, SameMinuteCapturesAreAllKept) {
  StayInOneMinute();
  const std::string stamp = MakeTimeStampName();
  Capture({Send("first SP\r")});
  Capture({Send("second SP\r")});
  Capture({Send("third SP\r")});
  ASSERT_EQ(MakeTimeStampName(), stamp) << "the minute changed during the test";

  EXPECT_TRUE(errors_.empty());
  // A neighbour of another minute, to see where the kept files sort.
  WriteBytes(prefix_.CaptureFolder() / "0001010000.HPG", "");
  WriteBytes(prefix_.CaptureFolder() / "9912312359.HPG", "");
  const std::vector<std::string> expected = {"0001010000.HPG", stamp + "-1.HPG", stamp + "-2.HPG",
                                             stamp + ".HPG", "9912312359.HPG"};
  EXPECT_EQ(prefix_.CaptureFiles(), expected);
  // The first keeps the minute's name; the later ones take the next free.
  EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() / (stamp + ".HPG")), "first SP\r");
  EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() / (stamp + "-1.HPG")), "second SP\r");
  EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() / (stamp + "-2.HPG")), "third SP\r");
}

// A second window presses "データ受信" in the same minute while the first
// holds the port: its port does not open, and the first capture's file keeps
// its name and every byte.
TEST_F(CaptureTest, SecondWindowInTheSameMinuteLeavesTheFirstCaptureAlone) {
  StayInOneMinute();
  const std::string stamp = MakeTimeStampName();
  TForm1* second = nullptr;
  std::vector<std::string> filesDuringSecond;
  actions_ = {[&] {
    second = new TForm1(Application);  // no OnCreate: the plot bitmap is the first's
    second->Button2->Click();
    filesDuringSecond = prefix_.CaptureFiles();
  }};
  Capture({Send("PA1;"), Drain(), RunActions(1), Send("PA2;SP\r")});
  ASSERT_EQ(MakeTimeStampName(), stamp) << "the minute changed during the test";

  ASSERT_EQ(errors_.size(), 1u);  // the second window's: the port is busy
  EXPECT_EQ(errors_[0], "ポートをオープンできませんでした\nCOM1 (/dev/ttyS0): ほかのプログラムが使用中です");
  EXPECT_EQ(filesDuringSecond, std::vector<std::string>{stamp + ".HPG"});
  EXPECT_EQ(prefix_.CaptureFiles(), std::vector<std::string>{stamp + ".HPG"});
  EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() / (stamp + ".HPG")), "PA1;PA2;SP\r");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Button2->Caption(), std::string("データ受信"));
  delete second;
}

struct NameCase {
  const char* name;
  std::vector<std::string> existing;  // names in the capture folder
  std::string created;
};

class CreateCaptureFileTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CreateCaptureFileTest, TakesTheFirstFreeNameAndTouchesNoOtherFile) {
  const NameCase& c = GetParam();
  TempPrefix prefix;
  for (const std::string& name : c.existing) WriteBytes(prefix.CaptureFolder() / name, name);

  TByteFile file;
  const AnsiString created = CreateCaptureFile(file, "c:\\plotix\\2403051407.HPG");
  Write(file, 'x');
  CloseFile(file);

  EXPECT_EQ(created, "c:\\plotix\\" + c.created);
  EXPECT_EQ(ReadBytes(prefix.CaptureFolder() / c.created), "x");
  for (const std::string& name : c.existing) {
    EXPECT_EQ(ReadBytes(prefix.CaptureFolder() / name), name) << name;
  }
  EXPECT_EQ(prefix.CaptureFiles().size(), c.existing.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateCaptureFileTest,
    ::testing::Values(NameCase{"NoFile", {}, "2403051407.HPG"},
                      NameCase{"OtherMinuteOnly", {"2403051406.HPG"}, "2403051407.HPG"},
                      NameCase{"Taken", {"2403051407.HPG"}, "2403051407-1.HPG"},
                      NameCase{"TakenTwice", {"2403051407.HPG", "2403051407-1.HPG"}, "2403051407-2.HPG"},
                      NameCase{"FirstFreeInAGap",
                               {"2403051407.HPG", "2403051407-1.HPG", "2403051407-3.HPG"},
                               "2403051407-2.HPG"},
                      NameCase{"TakenInLowerCase", {"2403051407.hpg"}, "2403051407-1.HPG"},
                      NameCase{"TakenInAnotherCase", {"2403051407.HPG", "2403051407-1.hpg"},
                               "2403051407-2.HPG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateCaptureFile, AMissingFolderRaisesAndCreatesNothing) {
  TempPrefix prefix(false);
  TByteFile file;
  EXPECT_THROW(CreateCaptureFile(file, "c:\\plotix\\2403051407.HPG"), EInOutError);
  EXPECT_FALSE(fs::exists(prefix.CaptureFolder()));
  EXPECT_EQ(file.Descriptor, -1);
}

// ---- A device that goes away ---------------------------------------------------

struct GoneCase {
  const char* name;
  std::vector<Step> steps;
  std::string stored;  // "" : nothing, and no file
};

class DeviceGoneTest : public CaptureTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(DeviceGoneTest, KeepsWhatCameAndThenSaysSo) {
  const GoneCase& c = GetParam();
  Capture(c.steps);

  ASSERT_EQ(errors_.size(), 1u);
  const std::vector<std::string> files = prefix_.CaptureFiles();
  if (c.stored.empty()) {
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(errors_[0], "The device went away during the capture.\n"
                          "Nothing was received; no file was kept.");
  } else {
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadBytes(prefix_.CaptureFolder() / files[0]), c.stored);
    EXPECT_EQ(errors_[0], "The device went away during the capture.\n" +
                              std::to_string(c.stored.size()) +
                              (c.stored.size() == 1 ? " byte was" : " bytes were") +
                              " stored in c:\\plotix\\" + files[0] + ".");
  }
  EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  EXPECT_GT(ReceiveEndInk(), 20);
  EXPECT_FALSE(device_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGoneTest,
    ::testing::Values(GoneCase{"WhileReceiving", {Send("PU;PA1,1;PD;"), Unplug()}, "PU;PA1,1;PD;"},
                      GoneCase{"AfterOneByte", {Send("P"), Unplug()}, "P"},
                      GoneCase{"WhileWaiting", {Silence(2), Unplug()}, ""},
                      GoneCase{"AtOnce", {Unplug()}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The end by the marker or by silence says nothing: that is how plots end.
TEST_F(CaptureTest, MarkerAndSilenceEndWithoutAMessage) {
  Capture({Send("PA1;SP\r")});
  Capture({Send("PA2;"), Silence()});
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(prefix_.CaptureFiles().size(), 2u);
}

// A port that the tool closes itself (as it does when it is ended) is no
// device gone: the capture keeps its bytes and ends without a message.
TEST_F(CaptureTest, PortClosedByTheToolEndsWithoutAMessage) {
  actions_ = {[] { Form1->CommX1->Close(); }};
  Capture({Send("PA1;"), Drain(), RunActions(1)});
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(OnlyCaptureFile(), "PA1;");
  EXPECT_FALSE(device_.IsOpen());
}

// ---- A prefix under a folder of any name -----------------------------------------

class FolderNameCaptureTest : public CaptureTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FolderNameCaptureTest, CapturesIntoItAndTheNextOfTheMinuteBeside) {
  TempPrefix named(true, GetParam());
  StayInOneMinute();
  const std::string stamp = MakeTimeStampName();
  Capture({Send("first SP\r")});
  Capture({Send("second SP\r")});
  ASSERT_EQ(MakeTimeStampName(), stamp) << "the minute changed during the test";
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(named.CaptureFiles(), (std::vector<std::string>{stamp + "-1.HPG", stamp + ".HPG"}));
  EXPECT_EQ(ReadBytes(named.CaptureFolder() / (stamp + ".HPG")), "first SP\r");
  EXPECT_EQ(ReadBytes(named.CaptureFolder() / (stamp + "-1.HPG")), "second SP\r");
  EXPECT_TRUE(prefix_.CaptureFiles().empty());  // nothing went to another prefix
}

INSTANTIATE_TEST_SUITE_P(Names, FolderNameCaptureTest,
                         ::testing::Values("café", "Müller", "日本語", "plots 📈", "caf\xE9"),
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

// ---- The window during a capture --------------------------------------------------

TEST_F(CaptureTest, SecondClickDuringACaptureIsIgnored) {
  actions_ = {[] { Form1->Button2->Click(); }};
  Capture({Send("PA1;"), Drain(), RunActions(1), Send("PA2;SP\r")});
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(device_.OpenCount(), 1);
  EXPECT_EQ(OnlyCaptureFile(), "PA1;PA2;SP\r");
}

TEST_F(CaptureTest, DisplayPrintAndClearRunDuringACapture) {
  const fs::path plot = prefix_.Root() / "shown.HPG";
  WriteBytes(plot, "SP1;PU;PA600,1000;PD;PA2400,1000;");
  const fs::path pdf = prefix_.Root() / "during.pdf";
  TColor drawn = clWhite;
  bool portOpenDuringCommands = true;
  auto portOpen = [&] { portOpenDuringCommands &= Form1->CommX1->Handle() != INVALID_HANDLE_VALUE; };
  actions_ = {
      [&] {
        ChooseFile(plot);
        Form1->Button1->Click();
        drawn = Form1->Image1->Picture()->Bitmap()->Pixel(100, 100);
        portOpen();
      },
      [&] {
        PrintToPdf(pdf);
        Form1->Button3->Click();
        portOpen();
      },
      [&] {
        Form1->Button4->Click();
        portOpen();
      },
  };
  Capture({Send("PA1;"), Drain(), RunActions(3), Send("PA2;SP\r")});

  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(portOpenDuringCommands);
  EXPECT_EQ(drawn, clGreen);
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_EQ(Form1->Image1->Picture()->Bitmap()->Pixel(100, 100), clWhite);
  EXPECT_EQ(PlotFileName, plot.string());
  EXPECT_EQ(OnlyCaptureFile(), "PA1;PA2;SP\r");
}

TEST_F(CaptureTest, CloseDuringACaptureWaitsForItsEnd) {
  bool visibleAfterClose = false;
  actions_ = {[&] {
    Form1->Close();
    visibleAfterClose = WidgetOf(Form1)->isVisible();
  }};
  Capture({Send("PA1;"), Drain(), RunActions(1), Send("PA2;SP\r")});
  EXPECT_TRUE(visibleAfterClose);
  EXPECT_FALSE(WidgetOf(Form1)->isVisible());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(OnlyCaptureFile(), "PA1;PA2;SP\r");
  EXPECT_FALSE(device_.IsOpen());
}

// ---- A real line: a pseudo-terminal as COM1 -------------------------------------

TEST(CapturePtyTest, ReceivesFromAPseudoTerminalLinkedAsCom1) {
  Application->Initialize();
  std::vector<AnsiString> errors;
  Application->OnException = [&](TComponent*, const Exception& e) { errors.push_back(e.Message); };
  TempPrefix prefix;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  fs::create_symlink(ptsname(master), prefix.Root() / "dosdevices" / "com1");

  std::string plot = "IN;SP1;PA10,20;";
  plot += std::string("\x00\x1A\xFF\xFF\x7F", 5);
  plot += "SP\r\n";

  Form1 = new TForm1(Application);
  Form1->DoCreate();
  // The device sends once the port is open, while the capture waits.
  ssize_t written = -1;
  QTimer device;
  device.setInterval(1);
  QObject::connect(&device, &QTimer::timeout, [&] {
    if (written >= 0 || Form1->CommX1->Handle() == INVALID_HANDLE_VALUE) return;
    written = write(master, plot.data(), plot.size());
  });
  device.start();
  Form1->Button2->Click();
  device.stop();
  EXPECT_EQ(written, static_cast<ssize_t>(plot.size()));
  delete Form1;
  close(master);
  Application->OnException = nullptr;
  TThread::WaitForSelfFreeingThreads();

  EXPECT_TRUE(errors.empty()) << errors.front();
  const std::vector<std::string> files = prefix.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("[0-9]{10}\\.HPG"))) << files[0];
  EXPECT_EQ(ReadBytes(prefix.CaptureFolder() / files[0]), plot.substr(0, plot.size() - 1));
}

// Bytes in the one capture file so far; 0 before there is one.
std::uintmax_t StoredBytes(const TempPrefix& prefix) {
  const std::vector<std::string> files = prefix.CaptureFiles();
  std::error_code ignored;
  return files.size() == 1 ? fs::file_size(prefix.CaptureFolder() / files[0], ignored) : 0;
}

// An instrument without flow control on the far end of a pseudo-terminal: it
// sends its plot in blocks at a steady pace and never waits. A write that the
// line does not take whole (EAGAIN, or a part) is a refusal: a real line
// would have lost those bytes. Here the rest goes again a moment later, so
// that the file can still be compared. After its first block it waits until
// `go` is set (the test's dialog is open), at most 10 s.
class SteadyInstrument {
 public:
  SteadyInstrument(int master, std::string plot, std::size_t block, std::chrono::milliseconds every,
                   const std::atomic<bool>& go)
      : thread_([=, &go, this] {
          auto next = std::chrono::steady_clock::now();
          for (std::size_t at = 0; at < plot.size();) {
            if (at > 0 && !go) {
              for (int waited = 0; !go && waited < 10000; ++waited)
                std::this_thread::sleep_for(1ms);
              next = std::chrono::steady_clock::now();
            }
            const std::size_t size = std::min(block, plot.size() - at);
            const ssize_t n = write(master, plot.data() + at, size);
            if (n != static_cast<ssize_t>(size)) ++refusals_;
            if (n < 0 && errno != EAGAIN) return;
            if (n > 0) at += static_cast<std::size_t>(n);
            next += every;
            std::this_thread::sleep_until(next);
          }
          done_ = true;
        }) {}
  ~SteadyInstrument() { thread_.join(); }
  int Refusals() const { return refusals_; }
  bool Done() const { return done_; }

 private:
  std::atomic<int> refusals_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A dialog of the window ("通信設定") stays open for seconds during a capture:
// its loop runs nested in the capture, which reads nothing meanwhile. The
// port goes on draining the line into its queue, so the instrument is never
// refused, and the capture then stores every byte from that queue.
TEST(CapturePtyTest, ADialogHeldOpenDuringACaptureLosesNoByte) {
  Application->Initialize();
  std::vector<AnsiString> errors;
  Application->OnException = [&](TComponent*, const Exception& e) { errors.push_back(e.Message); };
  TempPrefix prefix;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ASSERT_EQ(fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK), 0);
  fs::create_symlink(ptsname(master), prefix.Root() / "dosdevices" / "com1");

  // 100 kB/s for 4 s, well beyond what the queue asked for (16 KiB) and the
  // terminal's own buffers hold; no end marker before the last three bytes.
  std::string plot;
  for (int i = 0; i < 400 * 1024; ++i) {
    const char c = static_cast<char>((i * 7 + i / 256) & 0xFF);
    plot.push_back(c == 'S' ? 'T' : c);
  }
  plot += "SP\r";

  Form1 = new TForm1(Application);
  Form1->DoCreate();
  std::atomic<bool> go{false};
  std::unique_ptr<SteadyInstrument> instrument;
  std::chrono::steady_clock::duration dialogOpen{};
  bool dialogShown = false;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!instrument) {
      if (Form1->CommX1->Handle() != INVALID_HANDLE_VALUE)
        instrument = std::make_unique<SteadyInstrument>(master, plot, 512, 5ms, go);
      return;
    }
    if (dialogShown || StoredBytes(prefix) == 0) return;
    dialogShown = true;
    QTimer::singleShot(3000, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    const auto opened = std::chrono::steady_clock::now();
    go = true;
    Form1->LineSettingsItem()->Click();  // returns when the dialog is closed
    dialogOpen = std::chrono::steady_clock::now() - opened;
  });
  timer.start();
  Form1->Button2->Click();
  timer.stop();
  ASSERT_TRUE(instrument);
  const bool allSent = instrument->Done();
  const int refusals = instrument->Refusals();
  instrument.reset();
  delete Form1;
  close(master);
  Application->OnException = nullptr;
  TThread::WaitForSelfFreeingThreads();

  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(dialogShown);
  EXPECT_GE(dialogOpen, 2500ms);
  EXPECT_TRUE(allSent);
  EXPECT_EQ(refusals, 0) << "writes the line did not take whole: an instrument without flow "
                            "control would have lost bytes there";
  const std::vector<std::string> files = prefix.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string stored = ReadBytes(prefix.CaptureFolder() / files[0]);
  EXPECT_EQ(stored.size(), plot.size());
  EXPECT_TRUE(stored == plot) << "the stored bytes differ from those sent";
}

// The device end of a pseudo-terminal closes after part of a plot: the tty
// hangs up, the capture keeps the bytes and says that the device went away.
TEST(CapturePtyTest, AClosedTerminalKeepsTheBytesAndShowsAMessage) {
  Application->Initialize();
  std::vector<AnsiString> errors;
  Application->OnException = [&](TComponent*, const Exception& e) { errors.push_back(e.Message); };
  TempPrefix prefix;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  fs::create_symlink(ptsname(master), prefix.Root() / "dosdevices" / "com1");

  std::string part;
  for (int i = 0; i < 200; ++i) part += "PA" + std::to_string(i) + ",1;";

  Form1 = new TForm1(Application);
  Form1->DoCreate();
  // Once the capture is receiving, the device writes part of a plot and goes.
  enum { Waiting, Written, Closed } device = Waiting;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (Form1->CommX1->Handle() == INVALID_HANDLE_VALUE) return;
    if (device == Waiting) {
      if (write(master, part.data(), part.size()) == static_cast<ssize_t>(part.size())) device = Written;
    } else if (device == Written && StoredBytes(prefix) == part.size()) {
      close(master);
      master = -1;
      device = Closed;
    }
  });
  timer.start();
  Form1->Button2->Click();
  timer.stop();
  delete Form1;
  if (master >= 0) close(master);
  Application->OnException = nullptr;
  TThread::WaitForSelfFreeingThreads();

  ASSERT_EQ(device, Closed);
  const std::vector<std::string> files = prefix.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string stored = ReadBytes(prefix.CaptureFolder() / files[0]);
  EXPECT_EQ(stored, part);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "The device went away during the capture.\n" + std::to_string(part.size()) +
                           " bytes were stored in c:\\plotix\\" + files[0] + ".");
}

}  // namespace
