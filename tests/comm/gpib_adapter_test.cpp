// The GPIB adapter's setup and the framing of answers: tables of settings,
// answers and adapter lines, and the setup against the fake device, which
// answers "++ver" from a thread of its own as an adapter would.
#include "comm/gpib_adapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/comm/comm_test_support.h"

namespace {

using namespace std::chrono_literals;

const std::string kEsc = "\x1B";

TEST(GpibAdapterCommands, DeviceSetupForEachSetting) {
  struct Case {
    TGpibSetup setup;
    std::string commands;
  };
  const Case cases[] = {
      {{5, false}, "++mode 0\n++lon 0\n++addr 5\n++eos 3\n++eoi 1\n"},
      {{0, false}, "++mode 0\n++lon 0\n++addr 0\n++eos 3\n++eoi 1\n"},
      {{30, false}, "++mode 0\n++lon 0\n++addr 30\n++eos 3\n++eoi 1\n"},
      // Listen-only takes every talker: no address.
      {{7, true}, "++mode 0\n++lon 1\n++eos 3\n++eoi 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setup.Address) + (c.setup.ListenOnly ? " listen-only" : ""));
    EXPECT_EQ(GpibDeviceCommands(c.setup), c.commands);
  }
  EXPECT_EQ(GpibGreeting(), "++savecfg 0\n++ver\n");
}

// What the adapter makes of a message (its manual's rules): ESC takes the
// next byte as data, an unescaped CR or LF ends the message. Returns the
// messages.
std::vector<std::string> AsTheAdapterReadsIt(const std::string& bytes) {
  std::vector<std::string> messages;
  std::string message;
  bool escaped = false;
  for (const char c : bytes) {
    if (escaped) {
      message += c;
      escaped = false;
    } else if (c == '\x1B') {
      escaped = true;
    } else if (c == '\r' || c == '\n') {
      messages.push_back(message);
      message.clear();
    } else {
      message += c;
    }
  }
  if (!message.empty() || escaped) messages.push_back("unended: " + message);
  return messages;
}

TEST(GpibAdapterCommands, AnswersAreEscapedAndEnded) {
  struct Case {
    const char* name;
    std::string answer;
    std::string message;
  };
  std::string longAnswer;
  for (int i = 0; i < 200; ++i) longAnswer += std::to_string(i) + ",";
  longAnswer += "\r";
  std::string longMessage = longAnswer;
  longMessage.insert(longMessage.size() - 1, kEsc);
  const Case cases[] = {
      {"status and its CR", "24\r", "24" + kEsc + "\r\n"},
      {"a line feed", "\n", kEsc + "\n\n"},
      {"an escape", "\x1B", kEsc + kEsc + "\n"},
      {"a plus", "+", kEsc + "+\n"},
      {"what looks like a command", "++rst\r", kEsc + "+" + kEsc + "+rst" + kEsc + "\r\n"},
      {"every special byte",
       "a\rb\nc\x1B"
       "d+e",
       "a" + kEsc + "\rb" + kEsc + "\nc" + kEsc + kEsc + "d" + kEsc + "+e\n"},
      {"no special byte", "7475A", "7475A\n"},
      {"bytes above 127 and NUL", std::string("\xFF\x00\x80", 3), std::string("\xFF\x00\x80\n", 4)},
      {"an empty answer is no message", "", ""},
      {"a long answer", longAnswer, longMessage + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = GpibBusMessage(c.answer);
    EXPECT_EQ(message, c.message);
    // The adapter takes it as exactly one message, the answer itself.
    if (!c.answer.empty()) {
      EXPECT_EQ(AsTheAdapterReadsIt(message), std::vector<std::string>{c.answer});
    }
  }
}

TEST(GpibAdapterCommands, TheAdaptersLineIsReadUpToItsEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    bool done;
    std::string line;
  };
  const Case cases[] = {
      {"Prologix, CR LF", "Prologix GPIB-USB Controller version 6.107\r\n", true,
       "Prologix GPIB-USB Controller version 6.107"},
      {"AR488, LF", "AR488 GPIB controller, ver. 0.51.29\n", true,
       "AR488 GPIB controller, ver. 0.51.29"},
      {"blank lines before it", "\r\n\n\rAR488\r\n", true, "AR488"},
      {"not ended yet", "Prologix GPIB", false, "Prologix GPIB"},
      {"nothing", "", false, ""},
      {"a long line is cut", std::string(300, 'x') + "\n", true, std::string(256, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGpibLineReader reader;
    int ends = 0;
    for (const char b : c.bytes) ends += reader.Take(static_cast<std::uint8_t>(b)) ? 1 : 0;
    EXPECT_EQ(reader.Done(), c.done);
    EXPECT_EQ(ends, c.done ? 1 : 0);  // only the first end counts
    EXPECT_EQ(reader.Line(), c.line);
  }
}

// The setup on the fake device: a thread plays the adapter's answer once
// "++ver" was written.
class GpibAdapterSetup : public CommFixture {
 protected:
  // Answers each part, `gap` apart, once the device took "++ver".
  void AnswerVersion(std::vector<std::string> parts, std::chrono::milliseconds gap = 0ms) {
    adapter_ = std::thread([this, parts = std::move(parts), gap] {
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (device_->Written().find("++ver\n") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
      for (const std::string& part : parts) {
        device_->Receive(part);
        std::this_thread::sleep_for(gap);
      }
    });
  }
  void TearDown() override {
    if (adapter_.joinable()) adapter_.join();
    CommFixture::TearDown();
  }
  // What the port gives now, without waiting (after the writes are out).
  std::string Queued() {
    char buffer[256];
    const int count = comm_->ReadQueued(buffer, sizeof buffer);
    return count > 0 ? std::string(buffer, count) : std::string();
  }
  std::thread adapter_;
};

TEST_F(GpibAdapterSetup, AnAdapterThatAnswersIsSetUpAndItsLinesAreNotLeftToRead) {
  struct Case {
    const char* name;
    std::vector<std::string> answer;
    std::chrono::milliseconds gap;
    TGpibSetup setup;
    std::string version;
  };
  const Case cases[] = {
      {"Prologix at 5",
       {"Prologix GPIB-USB Controller version 6.107\r\n"},
       0ms,
       {5, false},
       "Prologix GPIB-USB Controller version 6.107"},
      {"AR488 listen-only",
       {"AR488 GPIB controller, ver. 0.51.29\r\n"},
       0ms,
       {5, true},
       "AR488 GPIB controller, ver. 0.51.29"},
      // The line feed of the line's end comes apart from its carriage return.
      {"CR and LF apart",
       {"Prologix", " version 6\r", "\n"},
       30ms,
       {12, false},
       "Prologix version 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPort();
    device_->Receive("stale bytes of an earlier session");
    ASSERT_TRUE(PumpUntil([&] { return device_->InputQueued() > 0; }));
    AnswerVersion(c.answer, c.gap);
    const TGpibAdapterAnswer answer = SetUpGpibAdapter(*comm_, c.setup);
    adapter_.join();
    EXPECT_TRUE(answer.Answered);
    EXPECT_FALSE(answer.PortFailed);
    EXPECT_EQ(answer.Version, c.version);
    ASSERT_TRUE(PumpUntil([&] {
      return device_->Written().size() ==
             GpibGreeting().size() + GpibDeviceCommands(c.setup).size();
    })) << device_->Written();
    EXPECT_EQ(device_->Written(), GpibGreeting() + GpibDeviceCommands(c.setup));
    // Nothing of the adapter's lines nor of before is left; the instrument's
    // bytes come as they are.
    EXPECT_EQ(Queued(), "");
    device_->Receive("IN;SP1;\r\n");
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
      got += Queued();
      return got.size() >= 9;
    }));
    EXPECT_EQ(got, "IN;SP1;\r\n");
    comm_->Close();
    device_.reset();  // a fresh device: its record of writes starts empty
    device_ = std::make_unique<FakeCommDevice>("COM" + std::to_string(kPortNo));
  }
}

TEST_F(GpibAdapterSetup, ASilentPortIsNoAdapterAndGetsNoSetup) {
  OpenPort();
  const auto start = std::chrono::steady_clock::now();
  const TGpibAdapterAnswer answer = SetUpGpibAdapter(*comm_, {5, false}, 300ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(answer.Answered);
  EXPECT_FALSE(answer.PortFailed);
  EXPECT_EQ(answer.Version, "");
  EXPECT_GE(waited, 300ms);
  ASSERT_TRUE(PumpUntil([&] { return device_->Written() == GpibGreeting(); }))
      << device_->Written();
  PumpFor(50ms);
  EXPECT_EQ(device_->Written(), GpibGreeting());
}

TEST_F(GpibAdapterSetup, AClosedPortFailsAtOnce) {
  const TGpibAdapterAnswer answer = SetUpGpibAdapter(*comm_, {5, false}, 300ms);
  EXPECT_FALSE(answer.Answered);
  EXPECT_TRUE(answer.PortFailed);
}

}  // namespace
