// The seven-command dialect in the HP-GL library: what the reader makes of
// bytes, and what each command sends to a sink, through the recording sink.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hpgl/byte_source.h"
#include "hpgl/plotix_interpreter.h"
#include "hpgl/plotix_reader.h"
#include "hpgl/read_error.h"
#include "hpgl/recording_sink.h"

namespace {

using hpgl::ReadError;
using hpgl::plotix::kPrinter;
using hpgl::plotix::kScreen;

// The span points into `text` and owns nothing, so the string has to outlive every source and
// reader built on it.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Label bytes shown as they are: the tests give ASCII labels.
std::string AsIs(const std::string& bytes) { return bytes; }

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "SP2 takes the
// cycle" becomes "SP2_takes_the_cycle". Two labels in one table that differ only in punctuation
// would end up with the same name, which it rejects. The cast is needed because isalnum is
// undefined for a negative char.
std::string Name(const std::string& label) {
  std::string name;
  for (char c : label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// ------------------------------------------------------------------ reader --

struct ReaderCase {
  std::string label;
  std::string bytes;
  std::vector<std::string> commands;  // "PA|10,20": mnemonic, '|', text
  bool endsInside = false;            // ReadError(kEndsInsideCommand) after them
};

// GoogleTest prints a failing case through this operator; without it the case would appear as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const ReaderCase& c) { return out << c.label; }

// A mnemonic starts at the first byte from 'A' up, bytes above 0x7F included, and takes the next
// byte whatever it is; the text then runs to a semicolon or CR. So "P;X;" is the mnemonic "P;"
// with the text "X", and a line feed alone leaves the next line inside PU's text. Input that stops
// after one mnemonic byte simply ends, but after two bytes a missing terminator is an error.
const std::vector<ReaderCase> kReaderCases = {
    {"empty input", "", {}},
    {"filler only", "\r\n\r\n  ;;09@", {}},
    {"semicolon and CR end a command", "PU;PA10,20\r", {"PU|", "PA|10,20"}},
    {"line feed after CR is filler", "PU\r\nPD\r\n", {"PU|", "PD|"}},
    {"line feed alone runs into the next line", "PU\nPA10,20;", {"PU|\nPA10,20"}},
    {"filler before a mnemonic", "\x01 12;;PD;", {"PD|"}},
    {"any mnemonic, any case", "pa1,2;Zz;\xff\x80x;", {"pa|1,2", "Zz|", "\xff\x80|x"}},
    {"second byte may be filler", "P;X;", {"P;|X"}},
    {"lone mnemonic byte at the end is dropped", "PU;P", {"PU|"}},
    {"lone mnemonic byte after filler is dropped", "PU;\r\nP", {"PU|"}},
    {"ends right after a mnemonic", "PU;PA", {"PU|"}, true},
    {"ends inside a text", "PU;PA10,20", {"PU|"}, true},
    {"text keeps bytes below A", "LB\x03\x01 ,x;", {"LB|\x03\x01 ,x"}},
};

class PlotixReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PlotixReader, ReadsTheCommandsInAnyPiecesOfInput) {
  const ReaderCase& c = GetParam();
  // Size 1 puts a break between every two bytes, also inside a mnemonic and just before a
  // terminator. No row comes near 65536 bytes, so that size hands over the whole input at once.
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{65536}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    hpgl::MemorySource source(Bytes(c.bytes), piece);
    hpgl::plotix::Reader reader(source);
    // One object serves every call, so text left over from the command before would show: in
    // "pa1,2;Zz;" the second entry would read "Zz|1,2" and not "Zz|".
    hpgl::plotix::Command command;
    std::vector<std::string> commands;
    bool endsInside = false;
    // Commands read before the error stay in the list, so a row that ends inside a command still
    // checks the ones ahead of it.
    try {
      while (reader.Next(command)) {
        commands.push_back(
            std::string{static_cast<char>(command.first), static_cast<char>(command.second)} + "|" +
            command.text);
      }
    } catch (const ReadError& error) {
      EXPECT_EQ(ReadError::kEndsInsideCommand, error.kind);
      endsInside = true;
    }
    EXPECT_EQ(c.commands, commands);
    EXPECT_EQ(c.endsInside, endsInside);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, PlotixReader, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return Name(info.param.label); });

// A long text keeps kTextByteLimit bytes, or one more when the limit falls
// between the two bytes of a character; PA keeps every byte.
TEST(PlotixReaderLimit, LongTextsAreCutOnWholeCharactersExceptPa) {
  constexpr std::size_t kLimit = hpgl::plotix::kTextByteLimit;
  // One byte short of the limit, so the first byte each case appends is the last that fits.
  const std::string ascii(kLimit - 1, 'A');
  struct Case {
    std::string label;
    std::string text;
    std::string kept;
  };
  // In "BCDE" the B is byte number kLimit and the rest is dropped. With 0x82 in that place, the
  // 0xA0 after it is kept too, which gives kLimit + 1 bytes. A semicolon after 0x82 is not taken
  // as a second half: it ends the text, and the semicolon added to every case is then filler
  // before PU.
  const std::vector<Case> cases = {
      {"LB", ascii + "BCDE", ascii + "B"},
      {"LB", ascii + "\x82\xa0" + "rest",
       ascii + "\x82\xa0"},                          // a two-byte character across the limit
      {"LB", ascii + "\x82" + ";", ascii + "\x82"},  // a lead byte, then the terminator
      {"SP", ascii + "BCDE", ascii + "B"},
      {"PA", ascii + "BCDE", ascii + "BCDE"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{7}, std::size_t{65536}}) {
      SCOPED_TRACE(c.label + " " + std::to_string(c.text.size()) + " in pieces of " +
                   std::to_string(piece));
      const std::string bytes = c.label + c.text + ";PU;";
      hpgl::MemorySource source(Bytes(bytes), piece);
      hpgl::plotix::Reader reader(source);
      hpgl::plotix::Command command;
      ASSERT_TRUE(reader.Next(command));
      // The sizes are compared first because one byte more or less is hard to see in two strings
      // this long.
      EXPECT_EQ(c.kept.size(), command.text.size());
      EXPECT_EQ(c.kept, command.text);
      ASSERT_TRUE(reader.Next(command));  // the rest was passed over, up to its terminator
      EXPECT_TRUE(command.Is("PU"));
      EXPECT_FALSE(reader.Next(command));
    }
  }
}

// The reader drops what is over the limit but goes on looking for the terminator. Here there is
// none, so it reaches the end of the input and throws instead of returning the part it kept.
TEST(PlotixReaderLimit, ACutTextStillNeedsItsTerminator) {
  const std::string bytes = "LB" + std::string(3 * hpgl::plotix::kTextByteLimit, 'Z');
  hpgl::MemorySource source(Bytes(bytes));
  hpgl::plotix::Reader reader(source);
  hpgl::plotix::Command command;
  EXPECT_THROW(reader.Next(command), ReadError);
}

// ------------------------------------------------------------ number pairs --

struct PairsCase {
  std::string text;
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  const char* badField;  // the refused field, or nullptr when the text ends well
};

// What is left after the last pair decides the ending: one character, as in "10,20,3", is ignored,
// while "10,20,30" begins a pair with no second number and refuses the empty field. Fields such as
// "-10" or " 20" that are not plain digits read as 0, even a long one ending in x, but plain
// digits above 2147483647 are refused by name.
TEST(PlotixNumberPairs, ReadsEveryPairAndNamesTheRefusedField) {
  const std::vector<PairsCase> cases = {
      {"10,20,30,40", {{10, 20}, {30, 40}}, nullptr},
      {"10,20,3", {{10, 20}}, nullptr},
      {"10,20,30", {{10, 20}}, ""},
      {"10,,20", {}, ""},
      {"-10,20", {{0, 20}}, nullptr},
      {"10, 20", {{10, 0}}, nullptr},
      {"2147483647,0", {{2147483647, 0}}, nullptr},
      {"0,2147483648", {}, "2147483648"},
      {"99999999999999999999999,1", {}, "99999999999999999999999"},
      {"99999999999999999999x,1", {{0, 1}}, nullptr},
  };
  for (const PairsCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    // Positions count from 1: the first row reads 10, not the 0 that starting one character later
    // would give. Each call moves the position on to the next pair.
    std::int32_t position = 1, x = 0, y = 0;
    const char* badField = nullptr;
    std::string field;
    try {
      while (hpgl::plotix::ReadNumberPair(c.text, position, x, y)) pairs.emplace_back(x, y);
    } catch (const ReadError& error) {
      EXPECT_EQ(ReadError::kBadNumber, error.kind);
      // The field is copied out because the exception ends with its handler, and a pointer into it
      // would dangle afterwards.
      field = error.field;
      badField = field.c_str();
    }
    EXPECT_EQ(c.pairs, pairs);
    // A refused empty field is "" and no refusal is nullptr. Whether there was a refusal is
    // therefore settled before the two texts are compared.
    ASSERT_EQ(c.badField == nullptr, badField == nullptr);
    if (c.badField) {
      EXPECT_EQ(std::string(c.badField), field);
    }
  }
}

// ------------------------------------------------------------- interpreter --

struct Drawing {
  std::vector<std::string> ops;
  bool badNumber = false;
  bool endsInside = false;
  // Holds the starting value before the run and the advanced one after it, since the interpreter
  // works on this variable itself.
  std::int32_t penCycle = 0;
};

// Interprets `bytes` from start to end for one output. A ReadError is turned into flags, and the
// operations sent before it are kept, so a test can check both what was drawn and how the reading
// ended.
Drawing Draw(const std::string& bytes, const hpgl::plotix::Output& output = kScreen,
             std::int32_t penCycle = 0) {
  hpgl::RecordingSink sink;
  Drawing drawing;
  drawing.penCycle = penCycle;
  // The cycle is handed over by reference, so `drawing` must be filled in first and outlive the
  // interpreter.
  hpgl::plotix::Interpreter interpreter(sink, output, drawing.penCycle, AsIs);
  interpreter.Start();
  hpgl::MemorySource source(Bytes(bytes));
  hpgl::plotix::Reader reader(source);
  try {
    hpgl::plotix::Run(reader, interpreter);
  } catch (const ReadError& error) {
    drawing.badNumber = error.kind == ReadError::kBadNumber;
    drawing.endsInside = error.kind == ReadError::kEndsInsideCommand;
  }
  drawing.ops = sink.ops;
  return drawing;
}

// What the commands sent after the start (the pen width and blue).
std::string After(const Drawing& drawing) {
  std::string all;
  // Start sends exactly two operations, so the join begins at index 2. "width 1", "color 0,0,255",
  // "M 500,300" gives "M 500,300", and a drawing that sent nothing more gives an empty string.
  for (std::size_t i = 2; i < drawing.ops.size(); ++i) all += (i > 2 ? " / " : "") + drawing.ops[i];
  return all;
}

TEST(PlotixInterpreter, StartsWithTheOutputsPenWidthThenBlue) {
  EXPECT_EQ((std::vector<std::string>{"width 1", "color 0,0,255"}), Draw("").ops);
  EXPECT_EQ((std::vector<std::string>{"width 5", "color 0,0,255"}), Draw("\r\n", kPrinter).ops);
}

struct CommandCase {
  std::string label;
  std::string bytes;
  std::string screen;   // what is sent after the start, for the screen
  std::string printer;  // the same for the printer; "=" when it equals `screen`
  bool badNumber = false;
};

std::ostream& operator<<(std::ostream& out, const CommandCase& c) { return out << c.label; }

// The end of every label operation, the same for all labels on one output. These strings stand
// above the tables because objects in one file are initialized in the order they are defined.
const std::string kText = " h=10 w=0 run=1,0 slant=0 left top";
const std::string kPrinterText = " h=15 w=0 run=1,0 slant=0 left top";

// One table per command.
const std::vector<CommandCase> kSpCases = {
    {"SP1 green", "SP1;", "color 0,128,0", "="},
    {"SP2 takes the cycle", "SP2;SP2;SP2;", "color 0,0,255 / color 0,255,0 / color 255,0,0", "="},
    {"SP3 and SP0 silver", "SP3;SP0;", "color 192,192,192 / color 192,192,192", "="},
    {"only the first byte counts", "SP12;SP 1;", "color 0,128,0 / color 192,192,192", "="},
    {"SP4 keeps the colour", "SP4;", "", "="},
    {"SP without a text does nothing", "SP;SP\r", "", "="},
};
// The screen takes x as (x - 300) / 6 rounded down and y as 300 - y / 5 with the quotient cut: 299
// gives -1, and 4 still gives 300. The printer takes x as 4x / 5 rounded down, less 100, and y as
// 1600 - y: 124 gives 99 - 100 = -1. Four times the largest coordinate no longer fits 32 bits, yet
// must come out as 1717986817.
const std::vector<CommandCase> kPuPdPaCases = {
    {"PU moves", "PU;PA3300,0;", "M 500,300", "M 2540,1600"},
    {"PD draws", "PD;PA3300,0,300,1500;", "L 500,300 / L 0,0", "L 2540,1600 / L 140,100"},
    {"PU and PD take no coordinates", "PD10,10;PA3300,0;PU99;PA0,0;", "L 500,300 / M -50,300",
     "L 2540,1600 / M -100,1600"},
    {"screen steps", "PA305,4;PA299,5;", "M 0,300 / M -1,299", "M 144,1596 / M 139,1595"},
    {"printer steps", "PA126,0;PA124,0;PA125,0;", "M -29,300 / M -30,300 / M -30,300",
     "M 0,1600 / M -1,1600 / M 0,1600"},
    {"largest coordinate", "PA2147483647,2147483647;", "M 357913891,-429496429",
     "M 1717986817,-2147482047"},
    {"bad field after good pairs", "PD;PA3300,0,300,1500,70;", "L 500,300 / L 0,0",
     "L 2540,1600 / L 140,100", true},
    {"empty field", "PA10,,20;PA0,0;", "", "=", true},
    {"lower case does nothing", "pa10,20;", "", "="},
};
// Points passed over send nothing at all. In the first row x = 0, 6, 12 and 18 use up the four
// skips, and 24 is the first line, at (24 - 300) / 6 = -46. In the rows that change pen, one skip
// is used and three are left, and the new pen cancels them.
const std::vector<CommandCase> kSkipCases = {
    {"SP4 passes over four pen-down points", "SP4;PD;PA0,0,6,0,12,0,18,0,24,0,30,0;",
     "L -46,300 / L -45,300", "L -81,1600 / L -76,1600"},
    {"pen-up points do not use up the skips",
     "SP4;PA0,0,6,0,12,0,18,0,24,0,30,0;PD;PA0,0,6,0,12,0,18,0,24,0;",
     "M -50,300 / M -49,300 / M -48,300 / M -47,300 / M -46,300 / M -45,300 / L -46,300",
     "M -100,1600 / M -96,1600 / M -91,1600 / M -86,1600 / M -81,1600 / M -76,1600 / "
     "L -81,1600"},
    {"SP1 ends the skips", "SP4;PD;PA0,0;SP1;PA6,0;", "color 0,128,0 / L -49,300",
     "color 0,128,0 / L -96,1600"},
    {"SP2 ends the skips", "SP4;PD;PA0,0;SP2;PA6,0;", "color 0,0,255 / L -49,300",
     "color 0,0,255 / L -96,1600"},
    {"SP9 ends the skips", "SP4;PD;PA0,0;SP9;PA6,0;", "color 192,192,192 / L -49,300",
     "color 192,192,192 / L -96,1600"},
};
// Only the presence of a text matters, not its value, so LT0 is as dotted as LT2. The dash is sent
// again even when it has not changed.
const std::vector<CommandCase> kLtCases = {
    {"LT with a text dots", "LT0;LT2;LT1,5;", "dash dotted / dash dotted / dash dotted", "="},
    {"LT without a text is solid", "LT;LT\r", "dash solid / dash solid", "="},
};
// Labels fill a column of their own: each LB moves down 15 on the screen and 80 on the printer, an
// empty one included. The first terminator in the text becomes a space and what follows it is
// kept, so "AB*C*D" under DT* gives "AB C*D".
const std::vector<CommandCase> kLbDtCases = {
    {"LB column", "LBABC\x03;LBnext;LB;",
     "text 30,300 'ABC '" + kText + " / text 30,315 'next'" + kText + " / text 30,330 ''" + kText,
     "text 200,1600 'ABC '" + kPrinterText + " / text 200,1680 'next'" + kPrinterText +
         " / text 200,1760 ''" + kPrinterText},
    {"labels ignore the pen", "PA3300,0;LBx;PD;PA0,0;",
     "M 500,300 / text 30,300 'x'" + kText + " / L -50,300",
     "M 2540,1600 / text 200,1600 'x'" + kPrinterText + " / L -100,1600"},
    {"DT chooses the terminator, first one only", "DT*;LBAB*C*D\x03;",
     "text 30,300 'AB C*D\x03'" + kText, "text 200,1600 'AB C*D\x03'" + kPrinterText},
    {"DT without a text keeps ETX", "DT;LBA\x03;", "text 30,300 'A '" + kText,
     "text 200,1600 'A '" + kPrinterText},
    {"a semicolon ends a label", "LBA;BC;", "text 30,300 'A'" + kText,
     "text 200,1600 'A'" + kPrinterText},
};

class PlotixCommands : public ::testing::TestWithParam<CommandCase> {};

// Each row runs twice, once per output, because the two differ in scale, text height and line step
// while colours and dashes are the same.
TEST_P(PlotixCommands, SendWhatTheDialectMeans) {
  const CommandCase& c = GetParam();
  const Drawing screen = Draw(c.bytes, kScreen);
  EXPECT_EQ(c.screen, After(screen));
  EXPECT_EQ(c.badNumber, screen.badNumber);
  EXPECT_FALSE(screen.endsInside);
  const Drawing printer = Draw(c.bytes, kPrinter);
  EXPECT_EQ(c.printer == "=" ? c.screen : c.printer, After(printer));
  EXPECT_EQ(c.badNumber, printer.badNumber);
}

// The five tables feed one test under different prefixes, so a label has to be unique only within
// its own table.
auto CaseName = [](const auto& info) { return Name(info.param.label); };
INSTANTIATE_TEST_SUITE_P(SP, PlotixCommands, ::testing::ValuesIn(kSpCases), CaseName);
INSTANTIATE_TEST_SUITE_P(PU_PD_PA, PlotixCommands, ::testing::ValuesIn(kPuPdPaCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Skips, PlotixCommands, ::testing::ValuesIn(kSkipCases), CaseName);
INSTANTIATE_TEST_SUITE_P(LT, PlotixCommands, ::testing::ValuesIn(kLtCases), CaseName);
INSTANTIATE_TEST_SUITE_P(LB_DT, PlotixCommands, ::testing::ValuesIn(kLbDtCases), CaseName);

TEST(PlotixInterpreter, TheCommandLimitStopsReadingAfter1800Commands) {
  struct Case {
    std::string label;
    std::string repeated;
    int repeats;
    std::string last;
    std::string sent;
  };
  // With 1799 repeats the PA is command 1800 and still moves; with 1800 it is one too many. In the
  // LT row the last PA has no terminator, so merely reading it would raise an error: the run has
  // to stop before it asks for another command.
  const std::vector<Case> cases = {
      {"1800th carried out", "ZZ;", 1799, "PA3300,0;", "M 500,300"},
      {"1801st not carried out", "ZZ;", 1800, "PA3300,0;", ""},
      {"known commands count", "PU\r\n", 1800, "PA3300,0;", ""},
      {"lower case counts", "pa1;", 1800, "PA3300,0;", ""},
      {"the rest is not read", "LT;", 1800, "PA10,20", ""},
      {"filler does not count", ";;\r\n0", 5000, "PA3300,0;", "M 500,300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes;
    for (int i = 0; i < c.repeats; ++i) bytes += c.repeated;
    bytes += c.last;
    std::string sent;
    const Drawing drawing = Draw(bytes);
    EXPECT_FALSE(drawing.endsInside);  // an unterminated rest read would raise
    for (const std::string& op : drawing.ops)
      if (op.rfind("M ", 0) == 0) sent += op;
    EXPECT_EQ(c.sent, sent);
  }
}

TEST(PlotixInterpreter, ThePenCycleIsTheCallersAndStaysInItsTable) {
  // A second drawing with the same cycle goes on where the first stopped.
  std::int32_t cycle = 0;
  // One sink serves both drawings, so their colours add up in one list. Start is not called here,
  // which leaves the colours of SP2 alone.
  hpgl::RecordingSink sink;
  const std::string plot = "SP2;SP2;SP2;";
  for (int drawing = 0; drawing < 2; ++drawing) {
    hpgl::plotix::Interpreter interpreter(sink, kScreen, cycle, AsIs);
    hpgl::MemorySource source(Bytes(plot));
    hpgl::plotix::Reader reader(source);
    hpgl::plotix::Run(reader, interpreter);
  }
  // The count goes on past the five colours and is reduced only when a colour is looked up: six
  // uses leave 6, not 1, and the sixth colour is the first again.
  EXPECT_EQ(6, cycle);
  std::string colours;
  for (const std::string& op : sink.ops)
    if (op.rfind("color", 0) == 0) colours += op + " ";
  EXPECT_EQ(
      "color 0,0,255 color 0,255,0 color 255,0,0 color 0,128,128 color 128,128,0 "
      "color 0,0,255 ",
      colours);

  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Pairs of a starting count and the colour index it must give. Negative counts wrap from the end
  // of the table: -7 is -10 + 3, so index 3, where the plain % of C++ would give -2 and read
  // outside the table.
  const std::vector<std::pair<std::int32_t, int>> starts = {
      {0, 0},
      {4, 4},
      {7, 2},
      {-1, 4},
      {-7, 3},
      {kMax, kMax % 5},
      {std::numeric_limits<std::int32_t>::min(), 2}};
  for (const auto& [start, index] : starts) {
    SCOPED_TRACE(start);
    std::int32_t value = start;
    EXPECT_EQ(hpgl::plotix::kPenCycleColors[index], hpgl::plotix::TakePenCycleColor(value));
    // The count left behind must be positive, even from the largest value, where adding 1 would
    // overflow, and from the negative starts. The next take must then give the colour that follows
    // in the table.
    EXPECT_GE(value, 1);
    EXPECT_EQ(hpgl::plotix::kPenCycleColors[(index + 1) % 5],
              hpgl::plotix::TakePenCycleColor(value));
  }
}

}  // namespace
