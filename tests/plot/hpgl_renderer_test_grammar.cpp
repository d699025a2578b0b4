// How the renderer splits a plot file into commands: filler, mnemonics,
// parameter texts and terminators, the end of the file in every place, the
// command limit, and the errors with what stays drawn before them.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/plot/hpgl_renderer_test_support.h"

namespace {

// Moves to the plot's right end and draws back to its top-left corner.
const std::string MoveAndDraw = "PU;PA3300,0;PD;PA300,1500;";
// On the screen x becomes x / 6 - 50, the quotient cut to a whole number, and y becomes 300 - y /
// 5. So 3300,0 lands on (500,300) and 300,1500 on (0,0).
const std::string MoveAndDrawShapes = "M(500,300) L(500,300)-(0,0)";

// Shapes is compared for failing files too, since whatever was drawn before the error must stay on
// the canvas.
struct FileCase {
  std::string Label;
  std::string Bytes;
  std::string Shapes;  // what the screen drawing records
  Outcome Ending = Outcome::Ends;
};

// googletest prints a parameter through this operator, so a failure shows the label instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const FileCase& c) { return out << c.Label; }

// Bytes below 'A' before a mnemonic are filler; the next two bytes are the mnemonic, whatever the
// second is, and the text runs to ';' or a carriage return. In "PD;APU;PA3300,0;" the command is
// "AP" with text "U", so the pen stays down and a line appears. A line feed does not end a text:
// "PD\nPA300,1500;" is one PD, and the PA305,1500 after it draws the only line, as 305 / 6 also
// gives 50. A lone first byte at the end of the file is dropped, but a full mnemonic without a
// terminator raises EInOutError. Pairs are drawn as they are converted, so those before a bad one
// remain.
const std::vector<FileCase> GrammarCases = {
    {"empty file", "", ""},
    {"only line ends", "\r\n\r\n\n\r", ""},
    {"semicolons", MoveAndDraw, MoveAndDrawShapes},
    {"carriage returns", "PU\rPA3300,0\rPD\rPA300,1500\r", MoveAndDrawShapes},
    {"carriage return line feed", "PU\r\nPA3300,0\r\nPD\r\nPA300,1500\r\n", MoveAndDrawShapes},
    {"filler bytes before mnemonics", " ;;09\x01\t@PU; 12;PA3300,0;!/:PD;\x1b" "PA300,1500;",
     MoveAndDrawShapes},
    {"DEL starts a mnemonic", "PD;\x7fPU;PA3300,0;", "L(0,0)-(500,300)"},
    {"every byte below A is filler", std::string("\x00\x20\x30\x3b\x40", 5) + MoveAndDraw,
     MoveAndDrawShapes},
    {"A starts a mnemonic", "PD;APU;PA3300,0;", "L(0,0)-(500,300)"},
    {"line feed alone runs on", "PU;PA3300,0;PD\nPA300,1500;PA305,1500;",
     "M(500,300) L(500,300)-(0,0)"},
    {"line feed swallows the next line", "PU\nPA3300,0;", ""},
    {"lower case", "pu;pa3300,0;", ""},
    {"mixed case", "Pa3300,0;pA3300,0;", ""},
    {"semicolon as second mnemonic byte", "PD;P;PU;PA3300,0;", "L(0,0)-(500,300)"},
    {"carriage return as second mnemonic byte", "PD;P\rPU;PA3300,0;", "L(0,0)-(500,300)"},
    {"high byte mnemonic", "PD;\x83\x66PU;PA3300,0;", "L(0,0)-(500,300)"},
    {"unknown command with text", "PD;XY1,2,3;PA3300,0;", "L(0,0)-(500,300)"},
    {"ends in filler", MoveAndDraw + " \r\n0;", MoveAndDrawShapes},
    {"ends with a lone mnemonic byte", MoveAndDraw + "P", MoveAndDrawShapes},
    {"ends with a letter after filler", MoveAndDraw + "\r\nX", MoveAndDrawShapes},
    {"one letter file", "P", ""},
    {"ends after the mnemonic", MoveAndDraw + "PU", MoveAndDrawShapes, Outcome::InOutError},
    {"ends after filler and mnemonic", MoveAndDraw + "\r\nLB", MoveAndDrawShapes,
     Outcome::InOutError},
    {"ends inside a PA text", MoveAndDraw + "PA10,20", MoveAndDrawShapes,
     Outcome::InOutError},
    {"ends inside a label", MoveAndDraw + "LBABC", MoveAndDrawShapes, Outcome::InOutError},
    {"ends on a line feed", MoveAndDraw + "PU\n", MoveAndDrawShapes, Outcome::InOutError},
    {"mnemonic only", "PU", "", Outcome::InOutError},
    {"terminator added at the end", MoveAndDraw + "PA10,20;", MoveAndDrawShapes + " L(0,0)-(-49,296)"},
    {"capture end marker", MoveAndDraw + "SP\r", MoveAndDrawShapes},
    {"conversion error keeps earlier pairs", "PD;PA3300,0,300,1500,70;",
     "L(0,0)-(500,300) L(500,300)-(0,0)", Outcome::ConvertError},
    {"empty field", MoveAndDraw + "PA10,,20;", MoveAndDrawShapes, Outcome::ConvertError},
    {"single field", MoveAndDraw + "PA10;", MoveAndDrawShapes, Outcome::ConvertError},
    {"number above the range", MoveAndDraw + "PA2147483648,0;", MoveAndDrawShapes,
     Outcome::ConvertError},
    {"conversion error ends the file", "PA10;PD;PA3300,0;", "", Outcome::ConvertError},
};

class Grammar : public RendererTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(Grammar, DrawsWhatTheCommandsSayAndClosesTheFile) {
  const FileCase& c = GetParam();
  const AnsiString path = Folder.Write("plot.HPG", c.Bytes);
  RecordingCanvas canvas;
  // Counted once the plot is written, so a difference afterwards comes from the drawing. It is
  // compared for the error endings as well, where the file must be closed on the way out.
  const int openBefore = OpenDescriptorCount();

  // The endings are compared by name so that a failure prints words; EXPECT_STREQ compares the
  // characters, not the pointers.
  EXPECT_STREQ(OutcomeName(c.Ending), OutcomeName(DrawAndCatch(path, &canvas, true)));
  EXPECT_EQ(c.Shapes, canvas.Shapes());
  EXPECT_EQ(openBefore, OpenDescriptorCount());
}

// googletest allows only letters, digits and underscores in these names and wants each one unique
// within the suite, so labels must remain distinct after CaseName.
INSTANTIATE_TEST_SUITE_P(Files, Grammar, ::testing::ValuesIn(GrammarCases),
                         [](const auto& info) { return CaseName(info.param.Label); });

// The page uses another scale: 3000 plot units across become 2400 (x 140 to 2540), and y runs one
// to one from 1600 at the bottom up to 100.
TEST_F(RendererTest, PrinterMapsTheSameCommandsOntoThePage) {
  RecordingCanvas canvas;
  EXPECT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("p.HPG", MoveAndDraw), &canvas, false));
  EXPECT_EQ("M(2540,1600) L(2540,1600)-(140,100)", canvas.Shapes());
}

// The commands before the one that is drawn are either unknown or known ones
// that leave the pen up; the drawing PA is carried out only up to the limit.
struct LimitCase {
  std::string Label;
  std::string Filler;  // one command, repeated
  int Repeats;
  std::string Last;
  std::string Shapes;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.Label; }

// With 1799 commands before it the PA is number 1800 and is carried out; with 1800 it is number
// 1801 and is not. Unknown and lower-case commands count, but the 25000 filler bytes of the last
// case do not. The plain move in the "ZZ;" case also shows that a drawing starts with the pen up.
const std::vector<LimitCase> LimitCases = {
    {"1800th command unknown before", "ZZ;", 1799, "PA3300,0;", "M(500,300)"},
    {"1801st command unknown before", "ZZ;", 1800, "PA3300,0;", ""},
    {"1800th command known before", "PU\r\n", 1799, "PA3300,0;", "M(500,300)"},
    {"1801st command known before", "PU\r\n", 1800, "PA3300,0;", ""},
    {"lower case counts", "pa1;", 1800, "PA3300,0;", ""},
    {"unterminated rest is not read", "LT;", 1800, "PA10,20", ""},
    {"filler does not count", ";;\r\n0", 5000, "PA3300,0;", "M(500,300)"},
};

class CommandLimit : public RendererTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CommandLimit, StopsAfter1800Commands) {
  const LimitCase& c = GetParam();
  std::string bytes;
  for (int i = 0; i < c.Repeats; ++i) bytes += c.Filler;
  bytes += c.Last;
  RecordingCanvas canvas;
  const int openBefore = OpenDescriptorCount();

  // Reaching the limit is no error. The unterminated "PA10,20" would raise EInOutError if it were
  // read, so a normal ending proves that reading stopped before it.
  EXPECT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("limit.HPG", bytes), &canvas, true));
  EXPECT_EQ(c.Shapes, canvas.Shapes());
  EXPECT_EQ(openBefore, OpenDescriptorCount());
}

INSTANTIATE_TEST_SUITE_P(Files, CommandLimit, ::testing::ValuesIn(LimitCases),
                         [](const auto& info) { return CaseName(info.param.Label); });

// All four names must give the same error, an empty canvas and no extra descriptor. The folder is
// the special one: Linux lets a folder be opened for reading and fails only at the read, so a
// check of the open alone would not catch it.
TEST_F(RendererTest, FilesThatCannotBeOpenedRaiseAndDrawNothing) {
  std::filesystem::create_directories(Folder.Path / "folder.HPG");
  const std::vector<std::pair<std::string, AnsiString>> names = {
      {"missing file", (Folder.Path / "missing.HPG").string()},
      {"empty name", ""},
      {"missing folder", (Folder.Path / "none" / "x.HPG").string()},
      {"a folder", (Folder.Path / "folder.HPG").string()},
  };
  for (const auto& [label, name] : names) {
    SCOPED_TRACE(label);
    RecordingCanvas canvas;
    const int openBefore = OpenDescriptorCount();
    EXPECT_EQ(Outcome::InOutError, DrawAndCatch(name, &canvas, true));
    EXPECT_EQ("", canvas.Shapes());
    EXPECT_EQ(openBefore, OpenDescriptorCount());
  }
}

// The renderer only reads, so a plot that its owner made read-only is drawn.
// Root may write anything, so the drawing runs as an ordinary user then.
TEST_F(RendererTest, ReadOnlyFileIsDrawn) {
  // Written before the permissions are narrowed, while the owner may still write.
  const AnsiString path = Folder.Write("readonly.HPG", MoveAndDraw);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // Another user needs the execute right on the folder to reach a file in it by path, so without
  // this the drawing as nobody could fail because of the folder and not the file.
  std::filesystem::permissions(Folder.Path, std::filesystem::perms::owner_all |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_read |
                                                std::filesystem::perms::others_exec);
  const bool asRoot = ::geteuid() == 0;
  constexpr uid_t nobody = 65534;
  if (asRoot) {
    // If the switch fails the test stops here, because root would get past the read-only mode and
    // the result would prove nothing.
    ASSERT_EQ(0, ::seteuid(nobody));
  }
  RecordingCanvas canvas;
  // The outcome is only kept for now and checked once the root identity is back. Just the
  // effective user was changed, so the process may still return to root.
  const Outcome outcome = DrawAndCatch(path, &canvas, true);
  if (asRoot) {
    ASSERT_EQ(0, ::seteuid(0));
  }
  EXPECT_EQ(Outcome::Ends, outcome);
  EXPECT_EQ(MoveAndDrawShapes, canvas.Shapes());
}

}  // namespace
