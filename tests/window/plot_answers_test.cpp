// A listening window on a real line: a pseudo-terminal stands for COM1 and
// the test plays the instrument at its other end. What the window answers to
// a standard plot's output instructions is read there, as the instrument
// reads it; the files show where a standard plot's page ends cut.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/wait_until.h"
#include "tests/window/pty_form_test.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PlotAnswersTest : public PtyFormTest {
 protected:
  // Settings and listening; short silence keeps the tests quick.
  void Listen(const std::string& capture, const std::string& dialect) {
    ListenWith("[Line]\nSilence=300\n[Capture]\n" + capture + "\n[Display]\nDialect=" + dialect +
               "\n");
  }

  // What arrives at the instrument's end while the window runs: until
  // `count` carriage returns have come, or for `wait` when nothing comes.
  std::string Answers(int count, std::chrono::milliseconds wait = 5000ms) {
    std::string got;
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline && std::count(got.begin(), got.end(), '\r') < count) {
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

  // Waits for the plots to be stored; their files' contents, sorted.
  std::vector<std::string> StoredPlots(int plots) {
    EXPECT_TRUE(WaitUntil([&] { return Form1->PlotsStored() >= plots; },
                          [] { Application->ProcessMessages(); }));
    std::vector<std::string> contents;
    for (const std::string& name : prefix_.CaptureFiles())
      contents.push_back(ReadBytes(prefix_.CaptureFolder() / name));
    std::sort(contents.begin(), contents.end());
    return contents;
  }
};

// ---- The answers, one case per output instruction and state ------------

struct QueryCase {
  const char* name;
  std::string before;  // sent first
  std::string query;   // then this, holding one or more output instructions
  std::string answer;  // what the instrument reads back
};

class QueryTableTest : public PlotAnswersTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTableTest, TheInstrumentReadsThePlottersAnswer) {
  const QueryCase& c = GetParam();
  Listen("AnswerQueries=true", "standard");
  Send(c.before + c.query);
  const int count = static_cast<int>(std::count(c.answer.begin(), c.answer.end(), '\r'));
  EXPECT_EQ(Answers(count), c.answer);
  // Nothing more comes, and the plot is stored as it was sent.
  EXPECT_EQ(Answers(1, 100ms), "");
  EXPECT_EQ(StoredPlots(1), std::vector<std::string>{c.before + c.query});
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, QueryTableTest, ::testing::Values(
  QueryCase{"Identification", "", "OI;", "7475A\r"},
  QueryCase{"Factor", "", "OF;", "40,40\r"},
  QueryCase{"Options", "", "OO;", "0,1,0,0,1,0,0,0\r"},
  QueryCase{"P1P2AfterIN", "IN;", "OP;", "603,521,10603,7721\r"},
  QueryCase{"P1P2AfterIP", "IN;IP1000,1500,9000,7000;", "OP;", "1000,1500,9000,7000\r"},
  QueryCase{"P1P2AfterIPOfP1Only", "IN;IP1000,1000;", "OP;", "1000,1000,11000,8200\r"},
  QueryCase{"P1P2AfterRotation", "IN;RO90;", "OP;", "521,437,7721,10437\r"},
  QueryCase{"HardClip", "IN;", "OH;", "0,0,11040,7721\r"},
  QueryCase{"HardClipAfterRotation", "IN;RO90;", "OH;", "0,0,7721,11040\r"},
  QueryCase{"WindowAfterIN", "IN;", "OW;", "0,0,11040,7721\r"},
  QueryCase{"WindowAfterIW", "IN;IW1000,1000,2000,2500;", "OW;", "1000,1000,2000,2500\r"},
  QueryCase{"WindowInUserUnits", "IN;SC0,100,0,100;IW10,10,20,20;", "OW;",
            "1603,1241,2603,1961\r"},
  QueryCase{"WindowClippedToThePage", "IN;IW-100,-100,20000,20000;", "OW;", "0,0,11040,7721\r"},
  QueryCase{"WindowRestoredByIW", "IN;IW1000,1000,2000,2500;IW;", "OW;", "0,0,11040,7721\r"},
  QueryCase{"PenUp", "IN;PA1000,2000;", "OA;", "1000,2000,0\r"},
  QueryCase{"PenDown", "IN;PA1000,2000;PD;", "OA;", "1000,2000,1\r"},
  QueryCase{"PenAfterRelativeMoves", "IN;PA1000,2000;PR-300,50,-300,50;", "OA;", "400,2100,0\r"},
  QueryCase{"PositionsRoundToWholeUnits", "IN;PA1000.5,2000.4;", "OA;", "1001,2000,0\r"},
  QueryCase{"NegativePositionsRound", "IN;PA-10.5,-0.4;", "OA;", "-11,0,0\r"},
  QueryCase{"UserUnits", "IN;SC0,100,0,100;PA50,50;PD;", "OA;OC;", "5603,4121,1\r50,50,1\r"},
  QueryCase{"UserUnitsOfAThird", "IN;SC0,3,0,3;PA1,1;", "OA;OC;", "3936,2921,0\r1,1,0\r"},
  QueryCase{"UserUnitsEndWithSC", "IN;SC0,100,0,100;PA50,50;SC;", "OC;", "5603,4121,0\r"},
  QueryCase{"DigitizedPointIsThePen", "IN;PA300,400;PD;", "OD;", "300,400,1\r"},
  QueryCase{"StatusAfterIN", "IN;", "OS;OS;", "24\r16\r"},
  QueryCase{"StatusOfP1P2Changed", "IN;OS;IP0,0,5000,5000;", "OS;OS;", "24\r18\r16\r"},
  QueryCase{"StatusOfThePenDown", "IN;OS;PD;", "OS;", "24\r17\r"},
  QueryCase{"StatusAndErrorOfAnUnknownInstruction", "IN;ZZ;", "OS;OE;OE;OS;",
            "56\r1\r0\r16\r"},
  QueryCase{"ErrorOfAWrongCount", "IN;SC1,2;", "OE;", "2\r"},
  QueryCase{"ErrorOutOfRange", "IN;RO45;", "OE;", "3\r"},
  QueryCase{"LowerCaseEndedByTheNextInstruction", "in;", "opPA0,0;", "603,521,10603,7721\r"}),
  [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---- When nothing is answered ------------------------------------------

struct SilentCase {
  const char* name;
  const char* capture;
  const char* dialect;
};

class SilentTest : public PlotAnswersTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentTest, NothingIsAnsweredAndThePlotIsStored) {
  const SilentCase& c = GetParam();
  Listen(c.capture, c.dialect);
  const std::string plot = "IN;OI;OP;OS;SC0,10,0,10;PA1,1;OA;";
  Send(plot);
  EXPECT_EQ(Answers(1, 700ms), "");
  EXPECT_EQ(StoredPlots(1), std::vector<std::string>{plot});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentTest,
    ::testing::Values(SilentCase{"AnswersOff", "AnswerQueries=false", "standard"},
                      SilentCase{"AnswersOffInAuto", "AnswerQueries=false", "auto"},
                      SilentCase{"InstrumentsDialect", "AnswerQueries=true", "plotix"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default answers, in the standard dialect; auto answers as soon as the
// plot asks (the instrument's dialect never does).
TEST_F(PlotAnswersTest, TheDefaultSettingAnswersAndSoDoesAuto) {
  Listen("", "standard");
  Send("IN;OP;");
  EXPECT_EQ(Answers(1), "603,521,10603,7721\r");
  Form1->StopListening();
  Listen("", "auto");
  Send("IN;OP;");
  EXPECT_EQ(Answers(1), "603,521,10603,7721\r");
}

// Each plot starts as after IN, whatever the one before it did.
TEST_F(PlotAnswersTest, EachPlotStartsWithThePlottersDefaults) {
  Listen("", "standard");
  Send("IN;IP100,100,200,200;SC0,1,0,1;PD;PA1,1;OE;ZZ;PG;");
  EXPECT_EQ(Answers(1), "0\r");
  Send("OP;OS;OE;OA;");
  EXPECT_EQ(Answers(4), "603,521,10603,7721\r24\r0\r0,0,0\r");
  EXPECT_EQ(StoredPlots(2),
            (std::vector<std::string>{"IN;IP100,100,200,200;SC0,1,0,1;PD;PA1,1;OE;ZZ;PG;",
                                      "OP;OS;OE;OA;"}));
}

// A plot that cannot be drawn (a number out of range) is stored,
// the failure is told once, and listening goes on with the bytes after it.
TEST_F(PlotAnswersTest, APlotThatCannotBeDrawnIsStoredAndListeningGoesOn) {
  Listen("", "plotix");
  Send("SP1;PA99999999999,1;SP\rSP2;PU;PA2,2;SP\r");
  EXPECT_EQ(StoredPlots(2),
            (std::vector<std::string>{"SP1;PA99999999999,1;SP\r", "SP2;PU;PA2,2;SP\r"}));
  ASSERT_TRUE(WaitUntil([&] { return !errors_.empty(); }, [] { Application->ProcessMessages(); }));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(Form1->Listening());
  Send("SP3;PU;PA3,3;SP\r");
  EXPECT_EQ(StoredPlots(3).size(), 3u);
}

// ---- Where plots end ---------------------------------------------------

struct EndCase {
  const char* name;
  const char* dialect;
  std::string sent;
  std::vector<std::string> plots;  // sorted
};

class PlotEndTest : public PlotAnswersTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlotEndTest, SplitsThePlotsWhereTheyEnd) {
  const EndCase& c = GetParam();
  Listen("AnswerQueries=false", c.dialect);
  Send(c.sent);
  EXPECT_EQ(StoredPlots(static_cast<int>(c.plots.size())), c.plots);
  // Silence ends the last plot; nothing more is stored after it.
  std::this_thread::sleep_for(400ms);
  Application->ProcessMessages();
  EXPECT_EQ(Form1->PlotsStored(), static_cast<int>(c.plots.size()));
}

const std::string kDrawn1 = "IN;SP1;PA0,0;PD;PA100,100;";
const std::string kDrawn2 = "IN;SP2;PA10,10;PD;PA20,20;";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PlotEndTest, ::testing::Values(
  EndCase{"PG", "standard", kDrawn1 + "PG;\r\n" + kDrawn2 + "PG;",
          {kDrawn1 + "PG;", kDrawn2 + "PG;"}},
  EndCase{"AF", "standard", kDrawn1 + "AF;" + kDrawn2, {kDrawn1 + "AF;", kDrawn2}},
  EndCase{"AH", "standard", kDrawn1 + "AH;" + kDrawn2, {kDrawn1 + "AH;", kDrawn2}},
  EndCase{"NR", "standard", kDrawn1 + "NR;" + kDrawn2, {kDrawn1 + "NR;", kDrawn2}},
  EndCase{"PageEndWithoutTerminator", "standard", kDrawn1 + "PG" + kDrawn2,
          {kDrawn1 + "PG", kDrawn2}},
  EndCase{"NewPclPlot", "standard",
          "\x1b%0B" + kDrawn1 + "\x1b%0A\x1b%0B" + kDrawn2,
          {"\x1b%0B" + kDrawn1 + "\x1b%0A\x1b%0B", kDrawn2}},
  EndCase{"PageWithNothingDrawnGoesOn", "standard", "IN;PG;" + kDrawn2, {"IN;PG;" + kDrawn2}},
  EndCase{"TheMarkerIsNoEndInStandard", "standard", kDrawn1 + "SP\r" + kDrawn2,
          {kDrawn1 + "SP\r" + kDrawn2}},
  EndCase{"InstrumentsMarkerInAuto", "auto", "SP1;PU;PA1,1;SP\r\nSP2;PU;PA2,2;SP\r",
          {"SP1;PU;PA1,1;SP\r", "SP2;PU;PA2,2;SP\r"}},
  EndCase{"StandardPageEndInAuto", "auto",
          "IN;SC0,10,0,10;PD;PA1,1;PG;IN;SC0,10,0,10;PD;PA2,2;PG;",
          {"IN;SC0,10,0,10;PD;PA1,1;PG;", "IN;SC0,10,0,10;PD;PA2,2;PG;"}},
  EndCase{"MarkerInsideAStandardPlotInAuto", "auto",
          "IN;SC0,10,0,10;PD;PA1,1;SP\rPA2,2;PG;", {"IN;SC0,10,0,10;PD;PA1,1;SP\rPA2,2;PG;"}},
  EndCase{"PageEndInTheInstrumentsDialectIsNoEnd", "plotix", kDrawn1 + "PG;" + kDrawn2,
          {kDrawn1 + "PG;" + kDrawn2}}),
  [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
