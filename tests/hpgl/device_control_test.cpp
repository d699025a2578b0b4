// A plotter's device-control instructions, enquiry and output mode, byte by
// byte as a listener takes them; and the reader ending a pending query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hpgl/device_control.h"
#include "hpgl/standard_reader.h"

namespace {

// Drives a DeviceControl byte by byte through Feed and checks what it answers, which bytes it lets
// through to the HP-GL reader, and what it remembers between calls. Rows of the tables start with
// a fresh control, so no setting passes from one to the next. The tests of the trigger and of the
// preamble feed one control several times, because they depend on its settings and waiting output
// carrying over. The last test leaves device control aside and drives standard::Reader through
// Pending and EndPending.
constexpr char kEsc = '\x1b';

struct Fed {
  std::vector<std::string> answers;
  std::string data;  // the bytes left for the HP-GL reader
};

// Take returns true for a byte that belongs to the data and appends answers as they fall due. The
// result holds only this call's answers and data, while modes and waiting output stay in the
// control for the next call.
Fed Feed(hpgl::DeviceControl& control, const std::string& bytes) {
  Fed fed;
  for (char c : bytes) {
    if (control.Take(static_cast<std::uint8_t>(c), fed.answers)) fed.data += c;
  }
  return fed;
}

// Comparing the joined text checks the bytes and their order without depending on how the control
// divides them into strings.
std::string Joined(const std::vector<std::string>& answers) {
  std::string all;
  for (const std::string& a : answers) all += a;
  return all;
}

// The escape has to become a string first: adding "." to a plain char would be pointer arithmetic.
// Esc("@512:") gives the escape, then ".@512:".
std::string Esc(const std::string& rest) { return std::string(1, kEsc) + "." + rest; }

TEST(DeviceControl, AnswersEachOutputInstructionAsA7475A) {
  struct Case {
    const char* name;
    std::string sent;
    std::string answered;
  };
  const Case cases[] = {
      {"buffer space", Esc("B"), "1024\r"},
      {"buffer size", Esc("L"), "1024\r"},
      {"extended status", Esc("O"), "8\r"},
      {"extended error", Esc("E"), "0\r"},
      {"configuration sets the buffer, answers nothing", Esc("@512:"), ""},
      {"buffer after configuration", Esc("@512:") + Esc("B") + Esc("L"), "512\r512\r"},
      {"configuration beyond the buffer", Esc("@4096;1:") + Esc("L"), "1024\r"},
      {"configuration omitted", Esc("@512:") + Esc("@:") + Esc("L"), "1024\r"},
      {"lower case is no instruction", Esc("b"), ""},
      {"set-ups answer nothing",
       Esc("Y") + Esc("I81;;17:") + Esc("N;19:") + Esc("M500:") + Esc("(") + Esc(")") + Esc("Z") +
           Esc("K") + Esc("R"),
       ""},
      {"output terminator CR LF", Esc("M;;;13;10:") + Esc("B"), "1024\r\n"},
      {"one-character terminator", Esc("M;;;10:") + Esc("O"), "8\n"},
      {"initiator and terminator", Esc("M;;;13;10;2:") + Esc("E"),
       "\x02"
       "0\r\n"},
      {"ESC.M: puts the terminator back", Esc("M;;;10:") + Esc("M:") + Esc("B"), "1024\r"},
      {"ESC.R puts the terminator back", Esc("M;;;10:") + Esc("R") + Esc("B"), "1024\r"},
      {"an instruction cut by data", Esc("M;;;10") + "IN;" + Esc("O"), "8\n"},
      {"an escape that is no device control", std::string(1, kEsc) + "E" + Esc("O"), "8\r"},
      {"split queries answer in order", Esc("L") + "PA0,0;" + Esc("O"), "1024\r8\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hpgl::DeviceControl control;
    const Fed fed = Feed(control, c.sent);
    EXPECT_EQ(Joined(fed.answers), c.answered);
    // The instructions stay in the input: the reader passes over them.
    EXPECT_EQ(fed.data, c.sent);
  }
}

TEST(DeviceControl, AnswersTheEnquiryWithTheAcknowledgementAndKeepsItOutOfTheData) {
  struct Case {
    const char* name;
    std::string setup;
    std::string sent;
    std::string answered;
    std::string data;
  };
  // In "H80;5;6:" the 5 is the enquiry byte and the 6 its acknowledgement, so "PA\x05;" is
  // answered with "\x06" and leaves "PA;". In "I80;5;49;13:" the acknowledgement is "1" and CR,
  // sent once per enquiry.
  const Case cases[] = {
      {"no enquiry set: ENQ is data", "", "PA\x05;", "", "PA\x05;"},
      {"mode 1", Esc("H80;5;6:"), "PA\x05;", "\x06", "PA;"},
      {"mode 2, two-byte acknowledgement", Esc("I80;5;49;13:"), "\x05IN;\x05", "1\r1\r", "IN;"},
      {"acknowledgement ignores the output mode", Esc("M;;;10:") + Esc("H;5;6:"), "\x05", "\x06",
       ""},
      {"enquiry without acknowledgement", Esc("H;5:"), "\x05", "", ""},
      {"ESC.R ends the enquiry", Esc("H;5;6:") + Esc("R"), "\x05", "", "\x05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hpgl::DeviceControl control;
    const Fed setup = Feed(control, c.setup);
    EXPECT_TRUE(setup.answers.empty());
    const Fed fed = Feed(control, c.sent);
    EXPECT_EQ(Joined(fed.answers), c.answered);
    EXPECT_EQ(fed.data, c.data);
  }
}

TEST(DeviceControl, HoldsOutputUntilItsTrigger) {
  hpgl::DeviceControl control;
  // The second parameter, 17, is DC1 ("\x11"), the trigger that output now waits for.
  Feed(control, Esc("M;17:"));
  std::vector<std::string> out;
  // While a trigger is set, Output leaves `out` empty and the text comes out later among the
  // answers of a Feed.
  control.Output("7475A", out);
  Fed fed = Feed(control, Esc("O"));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(fed.answers.empty());
  // The trigger releases both in order and is no data; a trigger with
  // nothing waiting is data.
  fed = Feed(control,
             "\x11"
             "PU;\x11");
  // Output's text is released with the terminator added, ahead of the ESC.O answer that was queued
  // after it.
  EXPECT_EQ(Joined(fed.answers), "7475A\r8\r");
  EXPECT_EQ(fed.data, "PU;\x11");
  // ESC.J drops what waits; ESC.M without a trigger sends what waits.
  control.Output("1", out);
  Feed(control, Esc("J"));
  EXPECT_TRUE(Feed(control, "\x11").answers.size() == 0);
  control.Output("2", out);
  fed = Feed(control, Esc("M:"));
  EXPECT_EQ(Joined(fed.answers), "2\r");
}

// gnuplot's hpgl terminal begins every plot so: plotter on, Xon/Xoff with a
// threshold of 81 and DC1 as Xon, DC3 as Xoff, a turnaround delay.
TEST(DeviceControl, TakesGnuplotsPreambleForXonXoff) {
  hpgl::DeviceControl control;
  const std::string preamble =
      Esc("Y") + "\n" + Esc("I81;;17:") + Esc("N;19:") + Esc("M500:") + "\n";
  const Fed fed = Feed(control, preamble);
  EXPECT_TRUE(fed.answers.empty());
  // The 81 is the first parameter of ESC.I; the Xoff string below is the 19 of ESC.N, which is
  // "\x13".
  EXPECT_EQ(control.XoffThreshold(), 81);
  EXPECT_EQ(control.XoffString(), "\x13");
  EXPECT_EQ(control.Terminator(), "\r");
  EXPECT_TRUE(control.TakeInstructionSeen());
  // Asking clears the mark, so a second call without new instructions says false.
  EXPECT_FALSE(control.TakeInstructionSeen());
  // DC1 (its Xon) and DC3 from the host are data, not an enquiry.
  EXPECT_EQ(Feed(control, "\x11\x13").data, "\x11\x13");
}

TEST(ReaderPending, EndsAQueryThatNoByteEndsYet) {
  struct Case {
    const char* name;
    std::string sent;
    std::string pending;  // before EndPending
    std::vector<std::string> names;
  };
  // A query is pending only if no further byte could belong to it. After "PA10,20" another digit
  // could make 200, so nothing is pending; the blank in "PA10,20 " closes the number, and PA is.
  const Case cases[] = {
      {"after the mnemonic", "IN;OI", "OI", {"IN", "OI"}},
      {"after CR LF", "IN;OI\r\n", "OI", {"IN", "OI"}},
      {"after a whole parameter", "PA10,20", "", {}},
      {"after a blank after a parameter", "PA10,20 ", "PA", {"PA"}},
      {"inside a number", "PA10,2", "", {}},
      {"after a comma", "PA10,", "", {}},
      {"ended already", "OS;", "", {"OS"}},
      {"inside a label", "LBAB", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    hpgl::standard::Reader reader(
        [&](const hpgl::standard::Command& command) { names.push_back(command.name); });
    reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(c.sent.data()), c.sent.size()));
    EXPECT_EQ(std::string(reader.Pending()), c.pending);
    // EndPending reports whether it ended anything, which has to agree with what Pending showed
    // just before.
    EXPECT_EQ(reader.EndPending(), !c.pending.empty());
    if (!c.names.empty() && c.pending.empty()) {
      EXPECT_EQ(names, c.names);
    } else if (!c.pending.empty()) {
      EXPECT_EQ(names, c.names);
      // Reading goes on: the next instruction is read as usual.
      const std::string next = "PU;";
      reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(next.data()), next.size()));
      EXPECT_EQ(names.back(), "PU");
      // Exactly one name more shows that the ended query is not delivered a second time when
      // reading goes on.
      EXPECT_EQ(names.size(), c.names.size() + 1);
    }
  }
}

}  // namespace
