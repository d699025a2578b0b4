// The `auto` choice between the instrument's dialect and standard HP-GL: our
// sample plots and every plot of the instrument's tests on the one side,
// standard fixtures, envelopes and lower-case files on the other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hpgl/dialect_detect.h"

namespace hpgl {
namespace {

using namespace std::string_literals;

// Checks the detector's verdict on whole plots, true for standard HP-GL and false for the
// instrument's dialect. Short inline plots go through one parameterized test, instantiated once
// for each side, and each row carries its expected verdict. The folder tests then read real files
// and expect false for every regular file. All of them call this wrapper, which takes a string;
// the qualified name inside it reaches the detector itself instead of calling the wrapper again.
bool LooksStandard(const std::string& bytes) {
  return hpgl::LooksStandard({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Binary mode keeps CR LF and control bytes as they are in the file, and the stream buffer
// iterator does not skip white space as formatted reading would. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct DetectCase {
  // Becomes part of the test's name through CaseName, so it may hold only letters, digits and
  // underscores and must be unique within its instantiation.
  std::string name;
  std::string input;
  bool standard;
};

class DialectTable : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DialectTable, Decides) { EXPECT_EQ(LooksStandard(GetParam().input), GetParam().standard); }

std::string CaseName(const ::testing::TestParamInfo<DetectCase>& info) { return info.param.name; }
// GoogleTest finds this by argument-dependent lookup and shows the row's name on a failure;
// without it the struct would be printed as raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

// Several rows have a near twin on the instrument's side that marks the border. "SC0,100,0,100" is
// standard but a bare "SC;" is not, and "PU100,200" is standard but "PU; -12;" is not, since the
// semicolon has already ended PU. Lower case counts once two different mnemonics use it:
// "pu;pa3300,0;" is standard, while "PU;sp" is not.
INSTANTIATE_TEST_SUITE_P(
    StandardSide, DialectTable,
    ::testing::Values(DetectCase{"PenUpWithCoordinates", "IN;SP1;PU100,200;PD300,400;", true},
                      DetectCase{"PenDownWithCoordinates", "SP1;PU;PA1,1;PD300,400;", true},
                      DetectCase{"ScaleWithoutInputWindow", "IN;SC0,100,0,100;SP1;PA1,1;", true},
                      DetectCase{"InputPoints", "IN;IP0,0,4000,4000;", true},
                      DetectCase{"CharacterSizeAbsolute", "IN;SI.2,.3;", true},
                      DetectCase{"CharacterSizeRelative", "SP1;SR1.67,1.78;PU;PA10,10;", true},
                      DetectCase{"LabelDirection", "IN;DI0,1;LBUP\x03", true},
                      DetectCase{"ChordTolerance", "IN;PA;SP1;PU;\r\nCT1;\r\nPU;PA243,397;PD;",
                                 true},
                      DetectCase{"RelativeMoves", "IN;SP1;PR10,10;", true},
                      DetectCase{"PolylineEncoded", "IN;SP1;PE=\xD3\xC6;", true},
                      DetectCase{"SymbolMode", "IN;SP1;SM*;PA10,10;", true},
                      DetectCase{"LabelOverTwoLines", "IN;SP1;PA10,10;LBTWO\r\nLINES\x03", true},
                      DetectCase{"DeviceControlFirst", "\x1b.(;\x1b.I81;;17:IN;SP1;PA1,1;", true},
                      DetectCase{"PclFirst",
                                 "\x1b"
                                 "E\x1b%0BINSP1PA1,1;",
                                 true},
                      DetectCase{"PjlFirst", "\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\r\nIN;", true},
                      DetectCase{"LanguageSwitchLater", "IN;SP1;PA1,1;\x1b%0A", true},
                      DetectCase{"LowerCaseFile", "in;sp1;pa10,10;", true},
                      DetectCase{"LowerCaseInstrumentPlot", "pu;pa3300,0;", true}),
    CaseName);

// The instrument's own plots, including the odd bytes its tests feed it.
INSTANTIATE_TEST_SUITE_P(
    InstrumentSide, DialectTable,
    ::testing::Values(
        DetectCase{"Empty", "", false}, DetectCase{"InitializeSaysNothing", "IN;", false},
        DetectCase{"PlainPlot", "IN;SP1;LT;PU;PA400,100;PD;PA3200,100,3200,1400;LT1;SP2;", false},
        DetectCase{"LabelsEndedByEtxAndSemicolon", "SP1;PU;PA400,1500;LBRBW 1 MHz\x03;", false},
        DetectCase{"LabelsEndedByEtxAndCrLf", "SP1\r\nLBRBW 1 MHz\x03\r\nPU\r\n", false},
        DetectCase{"DtThenLabels", "DT*;LBREF -10.0 dBm*;LBSWP 50 ms*;", false},
        DetectCase{"EndMarker", "SP1;PU;PA400,100;PD;PA3200,100;SP\r", false},
        DetectCase{"EscapeAmongFillerLater", "SP1\rPU\rPA400,100\r\n\x1b.Y;IN;SC;SP\r", false},
        DetectCase{"ScaleWithoutParameters", "IN;SC;SP1;", false},
        DetectCase{"SignsBeforeNumbers", "SP1;PU;PA-400,100;PD;PA+3200,1400;PA 400 , 100;", false},
        DetectCase{"OneLowerCaseMnemonic", "PU;sp\r", false},
        DetectCase{"ManyOfOneLowerCaseMnemonic",
                   [] {
                     std::string plot;
                     // 1800 repeats make 7200 bytes of lower case, yet of a single mnemonic, so
                     // repetition alone must not tip the choice.
                     for (int i = 0; i < 1800; ++i) plot += "pa1;";
                     return plot + "PA3300,0;";
                   }(),
                   false},
        DetectCase{"MixedCaseOfOneMnemonic", "Pa3300,0;pA3300,0;", false},
        DetectCase{"LabelsRunningIntoEachOther",
                   "LBPLAIN\x03LB\xc3\xa9\x03g\x03"
                   "DT*;LBSTAR*LB\x01\x02\x7f ctrl*DT;LBno end",
                   false},
        DetectCase{"LabelsWithoutEtx", "LBAB;CD;LBE;LBABC\x03;LBDEF\r", false},
        DetectCase{"FillerBeforeMnemonics", " ;;09\x01\t@PU; 12;PA3300,0;!/:PD;\x1bPA300,1500;",
                   false},
        DetectCase{"UnknownCommandWithText", "PD;XY1,2,3;PA3300,0;", false},
        DetectCase{"SignAfterPenUpFiller", "PU; -12;PA3300,0;", false}),
    CaseName);

TEST(DialectDetect, ReadsOnlyTheHead) {
  std::string plot;
  while (plot.size() < kDialectHeadBytes) plot += "PU;PA400,100;PD;PA3200,100;";
  // The filler is at least kDialectHeadBytes long, so the appended PU10,10; starts beyond the head
  // and must not count. Placed in front, as in the next check, the same instruction decides.
  EXPECT_FALSE(LooksStandard(plot + "PU10,10;"));
  EXPECT_TRUE(LooksStandard("PU10,10;" + plot));
}

// Every file of a folder on the instrument's side.
void ExpectInstrumentFolder(const std::filesystem::path& folder) {
  std::size_t files = 0;
  // Subfolders are not entered. A folder that does not exist throws here, which fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // An expectation, not an assertion, so one wrong verdict does not stop the loop and each
    // misjudged file is named.
    EXPECT_FALSE(LooksStandard(ReadFile(entry.path()))) << entry.path();
  }
  // An empty folder would pass the loop without a single check, so at least one file is required.
  EXPECT_GT(files, 0u) << folder;
}

TEST(DialectDetect, SamplePlotsAreTheInstruments) { ExpectInstrumentFolder(PLOTIX_EXAMPLES_DIR); }

TEST(DialectDetect, FuzzSeedsOfTheInstrumentsDialectAreTheInstruments) {
  ExpectInstrumentFolder(PLOTIX_FUZZ_CORPUS_DIR);
}

// The corpus of tools/make-corpus.py, written by the test's setup step.
TEST(DialectDetect, GeneratedInstrumentPlotsAreTheInstruments) {
  const char* folder = std::getenv("PLOTIX_GENERATED_CORPUS");
  // GTEST_SKIP returns from the test, so the null pointer never reaches the path built from
  // `folder` below.
  if (folder == nullptr) GTEST_SKIP() << "PLOTIX_GENERATED_CORPUS is not set (run through ctest)";
  ExpectInstrumentFolder(folder);
}

}  // namespace
}  // namespace hpgl
