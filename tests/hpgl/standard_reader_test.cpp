// The standard dialect's reader: bytes against the records they give, one
// table per reading rule. Every case is also read in every split (two pieces
// cut at each offset, and one byte at a time) and must give the same.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tests/hpgl/standard_reader_test_support.h"

namespace hpgl::standard::testing {
namespace {

using namespace std::string_literals;

// Checks the reader by feeding it byte strings and comparing the Commands it hands back. Table
// cases go through Read, which describes each Command as a short text, so that one fixture can run
// all the suites both whole and split. The plain tests below drive a Reader directly where the
// text form is too coarse or the input too long for a table: exact number values, size bounds,
// reuse after Finish, and the notes. In each of them Feed comes first, then Finish, whose result
// says whether the input was cut, and only then are the collected records examined.
struct ReaderCase {
  std::string name;
  // A std::string and not a C string, since an input may hold a NUL. A plain literal would stop at
  // it, so the case with a NUL adds '\0' as a separate character.
  std::string input;
  // Expected records in the form Describe writes. Numbers there are rounded to six significant
  // digits, so 0.555... with 300 digits matches "0.555556"; exact values need a test that looks at
  // Command::numbers.
  std::vector<std::string> records;
  // What Finish must return. "SP0 " is whole because the blank ended the number, while "PA10,20"
  // is cut, since another digit could still follow, and its record is dropped. Cases that leave
  // this out expect a whole input.
  bool truncated = false;
};

// GoogleTest builds the test's name from this, so a case name must be unique within its suite and
// made of letters, digits and underscores only.
std::string CaseName(const ::testing::TestParamInfo<ReaderCase>& info) { return info.param.name; }
// GoogleTest finds this overload by the argument's type and prints the name for a failing case.
// Without it the parameter would be shown as a dump of the struct's raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Each suite instantiated on this fixture runs both tests below, so a new table row is checked for
// its records and for its splits without further code.
class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, GivesTheRecords) {
  const ReaderCase& c = GetParam();
  // Without cuts, Read passes the whole input in a single Feed.
  const Reading reading = Read(c.input);
  EXPECT_EQ(reading.records, c.records);
  EXPECT_EQ(reading.truncated, c.truncated);
}

TEST_P(ReaderTable, GivesTheSameInAnySplit) {
  const ReaderCase& c = GetParam();
  // The reference is the unsplit reading and not the table's records, so a wrong row fails the
  // test above while this one still reports only differences caused by splitting. Reading's
  // equality covers the truncated flag as well.
  const Reading whole = Read(c.input);
  // Both ends are included, so a first and a last piece that are empty are tried too: "PU;" is cut
  // at 0, 1, 2 and 3. The assertion stops at the first bad offset, which keeps one fault from
  // being reported for each later cut.
  for (std::size_t cut = 0; cut <= c.input.size(); ++cut)
    ASSERT_EQ(Read(c.input, {cut}), whole) << "cut at " << cut;
  std::vector<std::size_t> everyByte(c.input.size());
  // Offsets 0 to size - 1 give an empty piece, then single bytes; the last byte goes in Read's
  // closing Feed. For "PU;" the cuts 0, 1, 2 give "", "P", "U" and ";". An empty input has no cuts
  // and gets one empty Feed.
  std::iota(everyByte.begin(), everyByte.end(), 0);
  EXPECT_EQ(Read(c.input, everyByte), whole) << "one byte at a time";
}

// Mnemonics, terminators, separators and numbers.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ReaderTable,
    ::testing::Values(
        ReaderCase{"TerminatorsOptional", "PUPA10,10;PD;SP1;", {"PU", "PA 10,10", "PD", "SP 1"}},
        ReaderCase{"LowerAndMixedCase", "pu;Pa10,10;pD;in;", {"PU", "PA 10,10", "PD", "IN"}},
        ReaderCase{"BlankBeforeComma", "PA244 ,1022;", {"PA 244,1022"}},
        ReaderCase{"BlanksAsSeparators", "PA 1 2\t3\r\n4"s + '\0' + "5 , 6;", {"PA 1,2,3,4,5,6"}},
        ReaderCase{"LineEndsBetweenInstructions",
                   "IN;\r\nSP1\r\nPU\nPA1,2\n",
                   {"IN", "SP 1", "PU", "PA 1,2"}},
        ReaderCase{
            "SignedDecimals", "PA-12,+3,272.188,.5,-.25,7.;", {"PA -12,3,272.188,0.5,-0.25,7"}},
        ReaderCase{"SignStartsANumber", "PA10-20+30;", {"PA 10,-20,30"}},
        ReaderCase{"SecondPointStartsANumber", "PA1.5.5;", {"PA 1.5,0.5"}},
        ReaderCase{"LeadingZerosAndNegativeZero", "PA007,-0,000.0100;", {"PA 7,0,0.01"}},
        ReaderCase{"SignOrPointAloneIsNoNumber", "PA-,.,+;", {"PA"}},
        ReaderCase{"HugeNumberHeldAtTheLimit",
                   "PA" + std::string(60, '9') + ",-" + std::string(400, '1') + ";",
                   {"PA 1e+18,-1e+18"}},
        ReaderCase{
            "LongFractionKeepsItsValue", "PA0." + std::string(300, '5') + ";", {"PA 0.555556"}},
        ReaderCase{"ManyCommasAreOneSeparator", "PA1,,2;", {"PA 1,2"}},
        ReaderCase{"OutputInstructionsHandedOn",
                   "OA;OC;OD;OE;OF;OH;OI;OO;OP;OS;OW;",
                   {"OA", "OC", "OD", "OE", "OF", "OH", "OI", "OO", "OP", "OS", "OW"}},
        ReaderCase{"UnknownInstructionWithNumbers", "XY1,2,3;PA4,5;", {"XY 1,2,3", "PA 4,5"}},
        ReaderCase{"QuotedStringPassedOver", "BP1,\"NAME;PA\",5,1;IN;", {"BP 1,5,1", "IN"}}),
    CaseName);

// Bytes that begin no instruction are passed over up to the next letter pair.
INSTANTIATE_TEST_SUITE_P(
    Stray, ReaderTable,
    ::testing::Values(
        ReaderCase{
            "FillerBeforeMnemonics", " ;;09\x01\t#PU; 12;PA30,0;!/:PD;", {"PU", "PA 30,0", "PD"}},
        ReaderCase{"LoneLetter", "X;PA1,2;A1PD;", {"PA 1,2", "PD"}},
        ReaderCase{"ByteThatFitsNoParameterEndsTheInstruction", "PA1,2!3,4;PD;", {"PA 1,2", "PD"}},
        ReaderCase{"ControlByteEndsTheInstruction", "PA1,2\x03PD;", {"PA 1,2", "PD"}},
        ReaderCase{"HighBytesPassedOver",
                   "\x83\x66\xff"
                   "PA1,2;",
                   {"PA 1,2"}},
        ReaderCase{"StrayEscapeBeforeALetter", "PD;\x1bPA300,1500;", {"PD", "PA 300,1500"}},
        ReaderCase{"AtSignThatIsNoPjl", "@PA1,2;@PJ;@", {"PA 1,2", "PJ"}},
        ReaderCase{"LoneLetterAtTheEnd", "PU;P", {"PU"}}),
    CaseName);

// Labels run to their terminator; DT names it, IN and DF restore ETX.
INSTANTIATE_TEST_SUITE_P(
    Labels, ReaderTable,
    ::testing::Values(
        ReaderCase{"EndedByEtxAndNextFollowsAtOnce", "LBABC\x03PA1,2;", {"LB 'ABC'", "PA 1,2"}},
        ReaderCase{"SemicolonsAndLineEndsAreText", "LBA;B\r\nC\x03;", {"LB 'A;B\\r\\nC'"}},
        ReaderCase{"BackspaceIsText", "LB0\x08/\x03", {"LB '0\\x08/'"}},
        ReaderCase{"EmptyLabel", "LB\x03LB\x03", {"LB", "LB"}},
        ReaderCase{"LowerCaseMnemonicKeepsTextCase", "lbabc\x03", {"LB 'abc'"}},
        ReaderCase{"DtNamesTheTerminator", "DT#;LBX#LBY\x03#", {"DT '#'", "LB 'X'", "LB 'Y\\x03'"}},
        ReaderCase{"DtModeZeroKeepsTheTerminator", "DT#,0;LBX#", {"DT '#' 0", "LB 'X#'"}},
        ReaderCase{"DtModeOneLeavesItOut", "DT#,1;LBX#", {"DT '#' 1", "LB 'X'"}},
        ReaderCase{"DtSemicolonRestoresEtx", "DT#;DT;LBX\x03", {"DT '#'", "DT", "LB 'X'"}},
        ReaderCase{"DtTerminatorMayBeALetter", "DTQ;LBAQ", {"DT 'Q'", "LB 'A'"}},
        ReaderCase{"InRestoresEtx", "DT#,0;IN;LBX\x03", {"DT '#' 0", "IN", "LB 'X'"}},
        ReaderCase{"DfRestoresEtx", "DT#;DF;LBX\x03", {"DT '#'", "DF", "LB 'X'"}},
        ReaderCase{"BufferedLabel", "BLTEXT\x03PB;", {"BL 'TEXT'", "PB"}},
        ReaderCase{"SymbolByte", "SM*;PA1,2;SMY;SM;", {"SM '*'", "PA 1,2", "SM 'Y'", "SM"}},
        ReaderCase{"SymbolThenAnInstructionAtOnce", "SM*PA1,2;", {"SM '*'", "PA 1,2"}},
        ReaderCase{"SymbolModeEndedByALineEnd", "SM\r\nPU;", {"SM", "PU"}},
        ReaderCase{"QuotedComment", "CO\"PU1,2;\";PU;", {"CO", "PU"}},
        ReaderCase{
            "CommentWithoutQuotesRunsToSemicolon", "COThis is not PRINTED!#;PD;", {"CO", "PD"}}),
    CaseName);

// Polyline encoding, values worked out by hand from the rules: v becomes 2v
// (v >= 0) or 2|v|+1, base 64 lowest digit first, digits 63+d, the last
// 191+d; in 7-bit mode base 32 and the last digit 95+d.
//   8-bit:  5 -> 10 -> \xC9     -6 -> 13 -> \xCC     10 -> \xD3    -3 -> 7 -> \xC6
//           1000 -> 2000 = 16 + 31*64 -> 'O' \xDE    -1000 -> 2001 -> 'P' \xDE
//           pen 2 -> 4 -> \xC3    2 fractional bits -> 4 -> \xC3
//   7-bit:  1000 -> 2000 = 16 + 30*32 + 1*1024 -> 'O' ']' '`'    -5 -> 11 -> 'j'    0 -> '_'
INSTANTIATE_TEST_SUITE_P(
    Encoded, ReaderTable,
    ::testing::Values(
        ReaderCase{"RelativePair", "PE\xC9\xCC;", {"PE [5,-6]"}},
        ReaderCase{"AbsolutePair", "PE=\xD3\xC6;", {"PE [abs 10,-3]"}},
        ReaderCase{"TwoDigitValues", "PEO\xDEP\xDE;", {"PE [1000,-1000]"}},
        ReaderCase{"PenAndPenUp", "PE:\xC3<\xC9\xCC\xD3\xC6;", {"PE [pen 2; up 5,-6; 10,-3]"}},
        ReaderCase{
            "PenUpAndAbsoluteTogether", "PE<=\xD3\xC6\xC9\xCC;", {"PE [up abs 10,-3; 5,-6]"}},
        ReaderCase{"FractionalBits", "PE>\xC3\xC9\xCC;", {"PE [1.25,-1.5]"}},
        ReaderCase{"FractionalBitsEndWithTheInstruction",
                   "PE>\xC3\xC9\xCC;PE\xC9\xCC;",
                   {"PE [1.25,-1.5]", "PE [5,-6]"}},
        ReaderCase{"SevenBitMode", "PE7O]`j_j;", {"PE [1000,-5; 0,-5]"}},
        ReaderCase{
            "SevenBitModeEndsWithTheInstruction", "PE7j_;PE\xC9\xCC;", {"PE [-5,0]", "PE [5,-6]"}},
        ReaderCase{"BlanksAndLineEndsIgnored", "PE \xC9\r\n\xCC ;", {"PE [5,-6]"}},
        // 'P' 17 + 'U' 22 * 64 + \xC0 1 * 4096 = 5521 -> -2760
        ReaderCase{"LettersAreDigits", "PEPU\xC0\xC9;", {"PE [-2760,5]"}},
        ReaderCase{"EmptyRun", "PE;PU;", {"PE []", "PU"}},
        ReaderCase{"UnpairedValueDropped", "PE\xC9\xCC\xC9;", {"PE [5,-6]"}},
        ReaderCase{"EscapeEndsTheRun", "PE\xC9\xCC\x1b.YPU;", {"PE [5,-6]", "PU"}},
        ReaderCase{"LowerCaseMnemonic", "pe\xC9\xCC;", {"PE [5,-6]"}}),
    CaseName);

// Envelopes that are not HP-GL are passed over.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, ReaderTable,
    ::testing::Values(
        ReaderCase{"DeviceControlWithParameters",
                   "\x1b.(;\x1b.I81;;17:\x1b.N;19:IN;\x1b.@;0:PU;\x1b.)",
                   {"IN", "PU"}},
        ReaderCase{"DeviceControlWholeAfterItsLetter",
                   "\x1b.Y\x1b.Z\x1b.B\x1b.E\x1b.J\x1b.K\x1b.L\x1b.O\x1b.R\x1b.SSP1;",
                   {"SP 1"}},
        ReaderCase{"DeviceControlWithoutColon", "\x1b.I81;;17IN;", {"IN"}},
        ReaderCase{"PclAroundOnePlot",
                   "\x1b"
                   "E\x1b%0BIN;PU0,0;\x1b%0A\x1b"
                   "E",
                   {"IN", "PU 0,0"}},
        ReaderCase{"NewPlotAfterLeaving",
                   "\x1b%0BIN;PD;\x1b%0A\x1b&l0O\x1b*c100D\r\n\x1b%1BSP2;",
                   {"IN", "PD", "plot", "SP 2"}},
        ReaderCase{"TextBetweenPlotsNotRead",
                   "\x1b%0BIN;\x1b%0APAGE PA10,10;\x1b%-1BPD;",
                   {"IN", "plot", "PD"}},
        ReaderCase{"NoPlotStartBeforeAnyPlot",
                   "\x1b"
                   "E\x1b%0A\x1b%0BIN;",
                   {"IN"}},
        ReaderCase{"DataBlockPassedOver", "\x1b%0A\x1b*b5WPA1,2\x1b%0BPU;", {"PU"}},
        ReaderCase{"DataBlockOfACombinedSequence", "\x1b%0A\x1b*b2m3w\x1b%0Z\x1b%0BPU;", {"PU"}},
        ReaderCase{"TransparentData", "\x1b%0A\x1b&p4XPU1;\x1b%0BPD;", {"PD"}},
        ReaderCase{
            "FontSelectionSequences", "\x1b%0A\x1b(8U\x1b(s1p10v0s0b4101T\x1b%0BPU;", {"PU"}},
        ReaderCase{"PclResetRestoresEtx",
                   "DT#;\x1b"
                   "E\x1b%0BLBA\x03",
                   {"DT '#'", "plot", "LB 'A'"}},
        ReaderCase{"UniversalExitAndPjl",
                   "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = HPGL2\r\nIN;SP1;"
                   "\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X",
                   {"IN", "SP 1"}},
        ReaderCase{"PjlEntersANewPlot",
                   "\x1b%0BIN;PD;\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\nPU;",
                   {"IN", "PD", "plot", "PU"}},
        ReaderCase{"PjlEntersPcl", "@PJL ENTER LANGUAGE=PCL\nSOME TEXT\x1b%1BPU;", {"PU"}},
        ReaderCase{"PjlLineInHpgl", "IN;\n@PJL COMMENT PA1,2;\nPU;", {"IN", "PU"}},
        ReaderCase{"NewJobAfterTheExit",
                   "\x1b%0BIN;PD;\x1b%-12345X@PJL\r\n\x1b"
                   "E\x1b%0BIN;",
                   {"IN", "PD", "plot", "IN"}}),
    CaseName);

// The end of the input: the last instruction is emitted when something ended
// it; an input cut inside one reports it and drops the partial record.
INSTANTIATE_TEST_SUITE_P(
    Ends, ReaderTable,
    ::testing::Values(ReaderCase{"Empty", "", {}},
                      ReaderCase{"EndsAfterTerminator", "PA10,20;", {"PA 10,20"}},
                      ReaderCase{"EndsAfterABlank", "SP0 ", {"SP 0"}},
                      ReaderCase{"EndsAfterALineEnd", "PU;SP0\n", {"PU", "SP 0"}},
                      ReaderCase{"EndsInANumber", "IN;PA10,20", {"IN"}, true},
                      ReaderCase{"EndsAfterAComma", "IN;PA10,", {"IN"}, true},
                      ReaderCase{"EndsAfterACommaAndABlank", "IN;PA10,\n", {"IN"}, true},
                      ReaderCase{"EndsAfterAMnemonic", "IN;SP1;PA", {"IN", "SP 1"}, true},
                      ReaderCase{"EndsInALabel", "IN;LBABC", {"IN"}, true},
                      ReaderCase{"EndsAfterDt", "DT", {}, true},
                      ReaderCase{"EndsAfterDtAndItsByte", "DT#", {"DT '#'"}},
                      ReaderCase{"EndsAfterSm", "SM", {}, true},
                      ReaderCase{"EndsInAQuotedString", "BP1,\"NAME", {}, true},
                      ReaderCase{"EndsInAComment", "COmore", {}, true},
                      ReaderCase{"EndsInAnEncodedRun", "IN;PE\xC9\xCC", {"IN"}, true},
                      ReaderCase{"EndsInAnEscape", "IN;\x1b", {"IN"}, true},
                      ReaderCase{"EndsInADeviceControl", "IN;\x1b.I81;", {"IN"}, true},
                      ReaderCase{"EndsInAPclSequence", "IN;\x1b%0", {"IN"}, true},
                      ReaderCase{"EndsInADataBlock", "IN;\x1b*b10Wabc", {"IN"}, true},
                      ReaderCase{"EndsInAPjlLine", "@PJL EOJ", {}},
                      ReaderCase{"EndsInFiller", "PU;\r\n\x1a", {"PU"}}),
    CaseName);

// One Reader takes two inputs in turn, and neither the label terminator nor the memory of an
// earlier plot may pass from the first to the second.
TEST(StandardReader, StartsAfreshAfterFinish) {
  std::vector<std::string> records;
  // Each record is turned into text inside the callback, so the test holds no reference to the
  // reader's Command afterwards.
  Reader reader([&](const Command& c) { records.push_back(Describe(c)); });
  // Leaves two things behind for Finish to clear: '#' as the terminator, and a plot already begun.
  // Going out of HP-GL and in again after PU gives the "plot" record, and the open label makes the
  // input end cut.
  reader.Feed(Bytes("DT#;PU;\x1b%0A\x1b%0BLBabc"));
  EXPECT_TRUE(reader.Finish());
  // ETX ends labels again, and no plot came before this one.
  reader.Feed(Bytes("\x1b%0BLBX\x03PU;"));
  // Had '#' stayed the terminator, the label would have swallowed "\x03PU;" and run to the end,
  // and this would be true.
  EXPECT_FALSE(reader.Finish());
  // The one "plot" belongs to the first input. The second enters HP-GL too, but as its first plot,
  // so no record stands before LB. The unfinished "abc" label appears nowhere.
  EXPECT_EQ(records, (std::vector<std::string>{"DT '#'", "PU", "plot", "LB 'X'", "PU"}));
}

// Records stay bounded: labels are cut, long lists and runs are split.
TEST(StandardReader, LongLabelIsCutAndTheRestPassedOver) {
  // Well past the bound, so that the reader has to go on looking for the ETX long after it has
  // stopped storing text.
  const std::string text(kMaxLabelBytes + 5000, 'A');
  std::vector<Command> records;
  Reader reader([&](const Command& c) { records.push_back(c); });
  reader.Feed(Bytes("LB" + text + "\x03PU;"));
  // A label that was shortened but met its terminator counts as whole; only input that ends inside
  // an instruction is reported as cut.
  EXPECT_FALSE(reader.Finish());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, text.substr(0, kMaxLabelBytes));
  // Shows that the surplus was skipped as label text up to the ETX and not read as instructions,
  // and that reading resumed right behind it.
  EXPECT_EQ(records[1].name, "PU");
}

// Mode 0 of DT makes the terminator part of the text. Here the text already fills the bound
// exactly, so the '#' still ends the label but is not added: the size stays at kMaxLabelBytes and
// the last byte is an 'A'.
TEST(StandardReader, KeptTerminatorDoesNotPassTheBound) {
  std::vector<Command> records;
  Reader reader([&](const Command& c) { records.push_back(c); });
  reader.Feed(Bytes("DT#,0;LB" + std::string(kMaxLabelBytes, 'A') + "#"));
  reader.Finish();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].text.size(), kMaxLabelBytes);
  EXPECT_EQ(records[1].text.back(), 'A');
}

TEST(StandardReader, LongMoveArrivesAsSeveralRecords) {
  // Gives 2 * pairs coordinates, more than three times kMaxNumbers, so the move cannot fit in
  // fewer than four records and has middle ones as well as a first and a last.
  const std::size_t pairs = kMaxNumbers + kMaxNumbers / 2 + 7;
  std::string plot = "PD";
  // Both coordinates of pair i are i, so the number at position n of the whole list must be n / 2;
  // position 7, for example, holds 3. A lost, doubled or swapped-in number shifts this pattern.
  for (std::size_t i = 0; i < pairs; ++i) plot += std::to_string(i) + "," + std::to_string(i) + ",";
  // Turns the last comma into the terminator, so the list ends cleanly with no separator left
  // over.
  plot.back() = ';';
  std::string longScale = "SC";
  for (std::size_t i = 0; i < kMaxNumbers + 10; ++i) longScale += std::to_string(i) + ",";
  longScale.back() = ';';

  std::vector<Command> records;
  Reader reader([&](const Command& c) { records.push_back(c); });
  reader.Feed(Bytes(plot + longScale));
  EXPECT_FALSE(reader.Finish());
  // Guards the loop and the use of back() below; at least two PD records and the SC are needed for
  // the test to mean anything.
  ASSERT_GE(records.size(), 3u);
  std::vector<double> numbers;
  // Runs over all but the last record, which is the SC. Writing i + 1 < size() avoids subtracting
  // from an unsigned size.
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    EXPECT_EQ(records[i].name, "PD");
    // Only the first piece has the flag clear. It is what tells the rest of a long move from a new
    // PD instruction.
    EXPECT_EQ(records[i].continues, i > 0);
    EXPECT_LE(records[i].numbers.size(), kMaxNumbers);
    // A split must fall between pairs: with an odd count, an x would end one record and its y
    // would open the next.
    EXPECT_EQ(records[i].numbers.size() % 2, 0u);
    numbers.insert(numbers.end(), records[i].numbers.begin(), records[i].numbers.end());
  }
  ASSERT_EQ(numbers.size(), pairs * 2);
  for (std::size_t i = 0; i < pairs * 2; ++i) EXPECT_EQ(numbers[i], static_cast<double>(i / 2));
  // Other instructions keep their first numbers.
  EXPECT_EQ(records.back().name, "SC");
  // SC was given ten numbers too many. It is not split as PD is: one record keeps 0 to kMaxNumbers
  // - 1 and the last ten are dropped.
  ASSERT_EQ(records.back().numbers.size(), kMaxNumbers);
  EXPECT_EQ(records.back().numbers.back(), static_cast<double>(kMaxNumbers - 1));
}

// Numbers keep their exact values whether they arrive whole in one block or
// cut anywhere: whole numbers up to fifteen significant digits are added
// from their digits, longer ones and decimals converted from their text.
TEST(StandardReader, NumbersKeepTheirExactValuesInAnySplit) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading zeros do not count as significant, so "0000123456789012345" still has fifteen digits,
  // while "1234567890123456" has sixteen. 9007199254740993 is 2^53 + 1, which no double can hold;
  // the reader must round it to the same neighbour as the compiler does for the literal.
  const Case cases[] = {
      {"0", 0},
      {"0000", 0},
      {"7", 7},
      {"000000000000000000000042", 42},
      {"123456789012345", 123456789012345.0},
      {"0000123456789012345", 123456789012345.0},
      {"1234567890123456", 1234567890123456.0},
      {"9007199254740993", 9007199254740993.0},
      {"12.5", 12.5},
      {"12.", 12},
      {"-250", -250},
      {"+31", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The number between others, before each way an instruction's list goes on or ends.
    for (const std::string after : {",5;", ";", " 5;", "-5;", "PU;"}) {
      // The leading 3 puts the tested number second, behind a comma. With "12.5" and "-5;" the
      // plot is "PA3,12.5-5;", where only the sign ends the number.
      const std::string plot = std::string("PA3,") + c.text + after;
      // Some cuts fall inside the number: "PA3,12.5;" cut at 6 arrives as "PA3,12" and ".5;", so
      // the digits read so far must be carried over to the next Feed.
      for (std::size_t cut = 0; cut <= plot.size(); ++cut) {
        std::vector<Command> records;
        Reader reader([&](const Command& r) { records.push_back(r); });
        reader.Feed(Bytes(plot.substr(0, cut)));
        reader.Feed(Bytes(plot.substr(cut)));
        reader.Finish();
        ASSERT_FALSE(records.empty());
        // At least two, not exactly two, because some endings add a 5 or -5 as a third number. It
        // also protects the indexing below.
        ASSERT_GE(records[0].numbers.size(), 2u) << after << " cut at " << cut;
        EXPECT_EQ(records[0].numbers[0], 3) << after << " cut at " << cut;
        // Compares doubles for exact equality on purpose; a tolerance would hide a last-bit
        // difference between the ways of converting.
        EXPECT_EQ(records[0].numbers[1], c.value) << after << " cut at " << cut;
      }
    }
  }
}

// Both values of a pair are one byte long, as each byte is already a last digit, so the run is 2 *
// pairs bytes between "PE" and ';'. CutRunKeepsTheRecordsAlreadyWhole relies on the ';' being the
// final character.
std::string EncodedRun(std::size_t pairs) {
  std::string run = "PE";
  for (std::size_t i = 0; i < pairs; ++i) run += "\xC9\xCC";  // (5, -6)
  return run + ";";
}

TEST(StandardReader, LongEncodedRunArrivesAsSeveralRecords) {
  // Two full records and a remainder of 100 steps, so that both a full and a partly filled
  // continuing record occur.
  const std::size_t pairs = 2 * kMaxPolylineSteps + 100;
  std::vector<Command> records;
  Reader reader([&](const Command& c) { records.push_back(c); });
  reader.Feed(Bytes(EncodedRun(pairs) + "PU;"));
  EXPECT_FALSE(reader.Finish());
  ASSERT_EQ(records.size(), 4u);
  const std::size_t sizes[] = {kMaxPolylineSteps, kMaxPolylineSteps, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].name, "PE");
    EXPECT_EQ(records[i].steps.size(), sizes[i]);
    EXPECT_EQ(records[i].continues, i > 0);
    // The last step is the one next to a split. If a record boundary separated the two values of a
    // pair, or lost one, x and y would no longer be 5 and -6 here.
    EXPECT_EQ(records[i].steps.back(), (PolylineStep{PolylineStep::kMove, 0, 5, -6, false, false}));
  }
  EXPECT_EQ(records[3].name, "PU");
}

// The record is full just as the ';' arrives, and no empty continuing PE may follow it. A bare
// "PE;" is different: it does give one record, with no steps.
TEST(StandardReader, RunOfExactlyOneRecordGivesNoEmptyRecord) {
  const Reading reading = Read(EncodedRun(kMaxPolylineSteps));
  EXPECT_EQ(reading.records.size(), 1u);
  EXPECT_FALSE(reading.truncated);
}

// The full record was handed over while the run was still being read, so it cannot be taken back.
// The 10 steps after it are still waiting when the input ends; they are dropped and the input is
// reported as cut.
TEST(StandardReader, CutRunKeepsTheRecordsAlreadyWhole) {
  std::string run = EncodedRun(kMaxPolylineSteps + 10);
  run.pop_back();  // no ';'
  const Reading reading = Read(run);
  EXPECT_EQ(reading.records.size(), 1u);
  EXPECT_TRUE(reading.truncated);
}

TEST(StandardReader, NotesWhatItMetBesidesInstructions) {
  struct NotesCase {
    std::string input;
    // True only if an envelope comes ahead of the first instruction: "\x1b.(;IN;" sets it,
    // "IN;\x1b.(;" does not.
    bool envelopeFirst;
    // Set by the escapes that leave or change the language, such as "\x1b%0A" and the universal
    // exit. Device control and a bare @PJL line leave it false.
    bool languageSwitch;
    // Counts different mnemonics, not occurrences. In "pu;Pa;pA;LBlower\x03" the last two
    // spellings are both PA, which gives 2 with PU, and lower case inside the label's text does
    // not count.
    std::size_t lowerCase;
  };
  const std::vector<NotesCase> cases = {
      {"IN;PU;", false, false, 0},
      {"\x1b.(;IN;", true, false, 0},
      {"@PJL\nIN;", true, false, 0},
      {"IN;\x1b.(;", false, false, 0},
      {"IN;\x1b%0A", false, true, 0},
      {"\x1b%-12345X", true, true, 0},
      {"pu;Pa;pA;LBlower\x03", false, false, 2},
  };
  for (const NotesCase& c : cases) {
    // The records are thrown away, as only the notes matter here. Each case gets a new Reader, so
    // notes cannot carry over from the one before.
    Reader reader([](const Command&) {});
    reader.Feed(Bytes(c.input));
    reader.Finish();
    // The notes are read after Finish, so they must outlast it, unlike the terminator and plot
    // state that Finish resets.
    EXPECT_EQ(reader.Notes().envelopeFirst, c.envelopeFirst) << c.input;
    EXPECT_EQ(reader.Notes().languageSwitch, c.languageSwitch) << c.input;
    EXPECT_EQ(reader.Notes().lowerCaseMnemonics.count(), c.lowerCase) << c.input;
  }
}

}  // namespace
}  // namespace hpgl::standard::testing
