// A listening window under stress, on a real line: a pseudo-terminal stands
// for COM1 and the test plays the instrument at its other end, sometimes one
// that stops reading its answers. Every byte sent before a stop is stored
// once and in order; answers that cannot go are dropped and counted; the
// plotter's device-control instructions are answered; many short plots
// are named without trying every number again.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tests/wait_until.h"
#include "tests/window/pty_form_test.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kEsc = '\x1b';

std::string Esc(const std::string& rest) { return std::string(1, kEsc) + "." + rest; }

class ListenStressTest : public PtyFormTest {
 protected:
  void Listen(const std::string& dialect = "standard", const std::string& silence = "300") {
    ListenWith("[Line]\nSilence=" + silence + "\n[Display]\nDialect=" + dialect + "\n");
  }

  static bool Pump(const std::function<bool()>& done) {
    return WaitUntil(done, [] { Application->ProcessMessages(); });
  }

  // What arrives at the instrument's end: until it ends with `until`, or
  // after `wait` when it does not.
  std::string Answers(const std::string& until, std::chrono::milliseconds wait = 5000ms) {
    std::string got;
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline && (until.empty() || !got.ends_with(until))) {
      Application->ProcessMessages();
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    return got;
  }

  static void PressEscape() {
    QTest::keyClick(WidgetOf(Form1), Qt::Key_Escape);
    Application->ProcessMessages();
  }
};

// ---- Device-control instructions against their answers -----------------

struct DeviceCase {
  const char* name;
  std::string sent;     // one plot, never ended by the test
  std::string answers;  // what the instrument reads, all of it
};

class DeviceControlTest : public ListenStressTest,
                          public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceControlTest, TheInstrumentReadsWhatA7475AAnswers) {
  const DeviceCase& c = GetParam();
  Listen();
  Send(c.sent);
  EXPECT_EQ(Answers(c.answers), c.answers);
  EXPECT_EQ(Answers("", 150ms), "") << "more than the answers came";
  // The instructions stay in the file as the instrument sent them.
  Form1->StopListening();
  EXPECT_EQ(Form1->PlotsStored(), 1);
  EXPECT_EQ(StoredFile(Form1->LastPlotFile()), c.sent);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DeviceControlTest, ::testing::Values(
  DeviceCase{"BufferSpace", Esc("B"), "1024\r"},
  DeviceCase{"BufferSize", Esc("L"), "1024\r"},
  DeviceCase{"ExtendedStatus", "IN;" + Esc("O"), "8\r"},
  DeviceCase{"ExtendedError", Esc("E"), "0\r"},
  DeviceCase{"ConfigurationSetsTheBuffer", Esc("@256;0:") + Esc("L") + Esc("B"), "256\r256\r"},
  DeviceCase{"AmongInstructions", "IN;" + Esc("B") + "OI;" + Esc("O"), "1024\r7475A\r8\r"},
  DeviceCase{"OutputTerminatorForEveryAnswer", Esc("M;;;13;10:") + "IN;OI;" + Esc("E"),
             "7475A\r\n0\r\n"},
  DeviceCase{"OutputInitiator", Esc("M;;;13;;2:") + "OF;", "\x02" "40,40\r"},
  DeviceCase{"OutputTrigger", Esc("M;17:") + "OI;" + Esc("B") + "\x11", "7475A\r1024\r"},
  DeviceCase{"EnquiryAcknowledged", Esc("H;5;6:") + "IN;\x05PA0,0;\x05", "\x06\x06"},
  DeviceCase{"EnquiryInsideAnInstruction", Esc("I80;5;6:") + "PA10\x05,20;OA;", "\x06" "10,20,0\r"},
  DeviceCase{"ResetHandshake", Esc("M;;;10:") + Esc("R") + "OI;", "7475A\r"},
  DeviceCase{"QueryEndedByCRLF", "IN;OI\r\n", "7475A\r"},
  DeviceCase{"QueryEndedByLF", "IN;OS\n", "24\r"},
  DeviceCase{"QueriesOnLinesOfTheirOwn", "IN\r\nOP\r\nOE\r\n", "603,521,10603,7721\r0\r"}),
  [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// gnuplot's hpgl terminal begins each plot with plotter on, Xon/Xoff with
// DC1 and DC3 and a turnaround delay; its plots ask nothing. Two such plots
// in a row are stored as sent, preamble and all; no Xoff (nor anything
// else) comes back, and a query after the preamble is answered as usual.
TEST_F(ListenStressTest, GnuplotsPreambleWithXonXoffIsTakenAndStored) {
  Listen("auto");
  const std::string preamble =
      Esc("Y") + "\n" + Esc("I81;;17:") + Esc("N;19:") + Esc("M500:") + "\n";
  const std::string plot =
      preamble + "IN;\nSC0,10000,0,7500;\nSP1;\nPU;PA165,120;\nPD;PA272,120;\n";
  Send(plot + "PG;\n" + plot + "PG;\n");
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 2; }));
  EXPECT_EQ(Answers("", 200ms), "");
  EXPECT_EQ(StoredFile(Form1->LastPlotFile()), plot + "PG;");
  Send(preamble + "IN;OI;" + Esc("L"));
  EXPECT_EQ(Answers("1024\r"), "7475A\r1024\r");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// A query that nothing follows is answered when silence ends its plot.
TEST_F(ListenStressTest, AQueryAtTheEndOfThePlotIsAnsweredBySilence) {
  Listen("standard", "200");
  Send("IN;OI");
  EXPECT_EQ(Answers("\r", 2000ms), "7475A\r");
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 1; }));
  EXPECT_EQ(StoredFile(Form1->LastPlotFile()), "IN;OI");
}

// ---- An instrument that does not read its answers ----------------------

// A flood of queries whose answers nobody reads; Escape in the middle of
// it. What was stored is exactly the first bytes sent, each once; the
// window went on taking bytes while the answers were stuck.
TEST_F(ListenStressTest, EscapeDuringAFloodOfUnreadAnswersStoresAPrefix) {
  Listen("standard", "5000");  // a busy machine's pause ends no plot
  std::string flood = "IN;";
  char query[32];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(query, sizeof query, "OS;CO\"%08d\";", i);
    flood += query;
  }
  std::atomic<std::size_t> sent{0};
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    while (!stop && sent < flood.size()) {
      const ssize_t n =
          write(master_, flood.data() + sent, std::min<std::size_t>(4096, flood.size() - sent));
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
  });
  // The worst moment: answers stuck, bytes streaming in, a step under way.
  const bool halfway =
      WaitUntil([&] { return sent >= flood.size() / 2; }, [] { Application->ProcessMessages(); });
  PressEscape();
  const bool stopped = !Form1->Listening();
  stop = true;
  instrument.join();
  ASSERT_TRUE(halfway) << "only " << sent << " bytes were taken in 5 s";
  EXPECT_TRUE(stopped) << "Escape did not end listening";
  // The stop cut the flood inside an instruction: its display says so.
  for (const std::string& error : errors_)
    EXPECT_NE(error.find("Read beyond end of file"), std::string::npos) << error;
  std::string files;
  for (const std::string& name : prefix_.CaptureFiles())
    files += name + " " + std::to_string(fs::file_size(prefix_.CaptureFolder() / name)) + "; ";
  ASSERT_EQ(Form1->PlotsStored(), 1) << files;
  const std::string stored = StoredFile(Form1->LastPlotFile());
  EXPECT_GT(stored.size(), 3u);
  EXPECT_LE(stored.size(), sent.load());
  EXPECT_TRUE(stored == flood.substr(0, stored.size())) << "the stored bytes are no prefix";
}

// Answers stuck for longer than the transmit time-out are dropped, and the
// label says how many; every byte is stored, and Escape still ends it.
TEST_F(ListenStressTest, StuckAnswersAreDroppedWithANoteAndEveryByteIsStored) {
  Listen("standard", "5000");
  std::string queries = "IN;";
  for (int i = 0; i < 200000; ++i) queries += "OS;";
  std::atomic<std::size_t> sent{0};
  std::thread instrument([&] {
    while (sent < queries.size()) {
      const ssize_t n =
          write(master_, queries.data() + sent, std::min<std::size_t>(4096, queries.size() - sent));
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
  });
  // Everything sent is read and stored while the answers stay stuck.
  const auto storedSize = [&] {
    const std::vector<std::string> names = prefix_.CaptureFiles();
    return names.size() == 1 ? fs::file_size(prefix_.CaptureFolder() / names[0]) : 0;
  };
  const auto taken = [&] {
    return Form1->Label1->Caption().find("応答破棄") != std::string::npos &&
           storedSize() == queries.size();
  };
  bool dropped = false;
  for (int i = 0; i < 6 && !dropped; ++i)
    dropped = WaitUntil(taken, [] { Application->ProcessMessages(); });
  instrument.join();
  EXPECT_TRUE(dropped) << Form1->Label1->Caption() << ", " << storedSize() << " bytes stored";
  EXPECT_TRUE(Form1->Label1->Caption().ends_with("  (保存 0 件、応答破棄 " +
                                                  std::to_string(Form1->AnswersDropped()) + " 件)"))
      << Form1->Label1->Caption();
  PressEscape();
  EXPECT_FALSE(Form1->Listening());
  ASSERT_EQ(Form1->PlotsStored(), 1);
  EXPECT_TRUE(StoredFile(Form1->LastPlotFile()) == queries);
}

// ---- Many short plots --------------------------------------------------

// Many plots in one minute take the names NAME, NAME-1, NAME-2, ... in
// order; a name freed meanwhile is not taken again: the next number of the
// minute is remembered rather than searched from 1.
TEST_F(ListenStressTest, ManyPlotsInAMinuteAreNamedOnwardFromTheLastNumber) {
  // Room in this minute for the whole run.
  const std::time_t now = std::time(nullptr);
  if (std::localtime(&now)->tm_sec > 45)
    std::this_thread::sleep_for(std::chrono::seconds(61 - std::localtime(&now)->tm_sec));
  Listen();
  const std::string plot = "IN;SP1;PA0,0;PD;PA100,100;PG;";
  std::string plots;
  for (int i = 0; i < 300; ++i) plots += plot;
  Send(plots);
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 300; }));
  std::vector<std::string> names = prefix_.CaptureFiles();
  ASSERT_EQ(names.size(), 300u);
  // "-" sorts before ".": the plain name is the shortest.
  const std::string first = *std::min_element(
      names.begin(), names.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  const std::string stem = first.substr(0, first.find('.'));
  for (int i = 1; i < 300; ++i) {
    const std::string name = stem + "-" + std::to_string(i) + ".HPG";
    EXPECT_TRUE(fs::exists(prefix_.CaptureFolder() / name)) << name;
  }
  fs::remove(prefix_.CaptureFolder() / (stem + "-1.HPG"));
  Send(plot);
  ASSERT_TRUE(Pump([] { return Form1->PlotsStored() == 301; }));
  EXPECT_EQ(Form1->LastPlotFile(), "c:\\plotix\\" + stem + "-300.HPG");
  EXPECT_EQ(StoredFile(Form1->LastPlotFile()), plot);
}

}  // namespace
