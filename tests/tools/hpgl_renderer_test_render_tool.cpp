// plotix-render as a user runs it: exit codes, what it writes for good and
// bad plots, its messages, one-process folder conversion, printer output.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plotix_version.h"
#include "tests/tools/render_tool_test_support.h"

namespace {

// Runs the plotix-render program on sample plots from Examples or on small ones written to the
// test's own folder, then judges it by exit status, by the text left in Output and Errors, and by
// the files read back. Most tests go through the fixture's Run, while the closed-output test
// builds a shell command itself because it needs its own redirections. Across the tests, status 0
// means success, 1 a plot that could not be read, converted or written, and 2 a command line that
// cannot be used.
TEST_F(RenderTool, DrawsAPlotAsDisplayedIntoA500By500Png) {
  ASSERT_EQ(0, Run({Examples + "/ANALYZER.HPG", In("spectrum.png")})) << Errors;
  const PngSize size = SizeOfPng(ReadAll(In("spectrum.png")));
  EXPECT_EQ(500u, size.Width);
  EXPECT_EQ(500u, size.Height);
}

TEST_F(RenderTool, FailedPlotsReportTheirFileAndKeepWhatWasDrawn) {
  Folder.Write("good.HPG", GoodPlot);
  Folder.Write("empty.HPG", "");
  struct Case {
    std::string Label;
    std::string Bytes;
    // Stem of a reference picture rendered before the loop; the test appends ".png".
    std::string SameImageAs;   // the plot whose picture it must equal
    std::string Message;
  };
  // Both plots start with the whole of GoodPlot and break only afterwards, so the picture must
  // match GoodPlot's own. The first stops with no terminator after its coordinates; the second
  // gives one coordinate and then a semicolon.
  const std::vector<Case> cases = {
      {"ends inside a command", GoodPlot + "PA10,20", "good", "Read beyond end of file"},
      {"conversion error", GoodPlot + "PA10;", "good", "is not a valid integer value"},
  };
  ASSERT_EQ(0, Run({In("good.HPG"), In("good.png")})) << Errors;
  ASSERT_EQ(0, Run({In("empty.HPG"), In("empty.png")})) << Errors;
  // If the good and empty plots gave the same picture, the comparison in the loop could not tell
  // kept drawing from lost drawing.
  ASSERT_NE(ReadAll(In("good.png")), ReadAll(In("empty.png")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string input = In(CaseName(c.Label) + ".HPG");
    Folder.Write(CaseName(c.Label) + ".HPG", c.Bytes);
    EXPECT_EQ(1, Run({input, In("out.png")}));
    EXPECT_NE(std::string::npos, Errors.find(c.Message)) << Errors;
    EXPECT_NE(std::string::npos, Errors.find(input)) << Errors;
    EXPECT_EQ(ReadAll(In(c.SameImageAs + ".png")), ReadAll(In("out.png")));
  }
}

TEST_F(RenderTool, OutputThatCannotBeWrittenFails) {
  Folder.Write("good.HPG", GoodPlot);
  for (const bool printer : {false, true}) {
    SCOPED_TRACE(printer ? "printer" : "screen");
    // The folder "missing" is never created, so the plot is readable and only the write can fail.
    std::vector<std::string> arguments = {In("good.HPG"), In("missing/out.png")};
    if (printer) arguments = {"--printer", In("good.HPG"), In("missing/out.pdf")};
    EXPECT_EQ(1, Run(arguments));
    EXPECT_NE(std::string::npos, Errors.find("cannot write")) << Errors;
  }
}

TEST_F(RenderTool, JapaneseFileNamesAreReadAndReportedReadably) {
  const std::string name = "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88";  // テスト in UTF-8
  Folder.Write(name + ".HPG", GoodPlot);
  EXPECT_EQ(0, Run({In(name + ".HPG"), In(name + ".png")})) << Errors;
  EXPECT_EQ(500u, SizeOfPng(ReadAll(In(name + ".png"))).Width);

  // This file was never written. The message must carry the name's UTF-8 bytes unchanged, unlike
  // the escaped line breaks tested further down.
  EXPECT_EQ(1, Run({In(name + "2.HPG"), In("x.png")}));
  EXPECT_NE(std::string::npos, Errors.find("File not found: " + In(name + "2.HPG"))) << Errors;
}

TEST_F(RenderTool, UsageErrorsExitWith2) {
  // The a.HPG named here does not exist, so status 2 rather than 1 shows that the arguments are
  // judged before the input is opened. The two bad-folder cases use sample plots as inputs, which
  // leaves the folder as the thing to complain about.
  const std::vector<std::pair<std::vector<std::string>, std::string>> usages = {
      {{}, "usage"},
      {{In("a.HPG")}, "usage"},
      {{In("a.HPG"), In("b.png"), In("c.png")}, "usage"},
      {{"--bogus", In("a.HPG"), In("b.png")}, "unknown option --bogus"},
      {{"--out-dir", Folder.Path.string()}, "usage"},
      {{"--out-dir"}, "usage"},
      {{"--out-dir", In("no-such-folder"), Examples + "/ANALYZER.HPG"},
       "the folder " + In("no-such-folder") + " does not exist"},
      {{"--out-dir", Examples + "/ANALYZER.HPG", Examples + "/SWEEP.HPG"}, "not a folder"},
  };
  for (const auto& [arguments, message] : usages) {
    EXPECT_EQ(2, Run(arguments)) << arguments.size() << " arguments";
    EXPECT_NE(std::string::npos, Errors.find(message)) << Errors;
  }
}

TEST_F(RenderTool, NamesWithLineBreaksAreQuotedAsTheShellWould) {
  const std::string broken = "two\nlines";
  Folder.Write(broken + ".HPG", "SP1;PU;PA100,100;PD;PA2000");  // ends inside a command
  std::filesystem::create_directory(In("out"));
  EXPECT_EQ(1, Run({"--out-dir", In("out"), In(broken + ".HPG")}));
  // The C++ literal "\\n" is a backslash and an n, so the expected name stays on one line in the
  // shell's $'...' form. The next check makes sure the raw line break appears nowhere in the
  // messages.
  EXPECT_NE(std::string::npos, Errors.find("$'" + In("two\\nlines.HPG") + "'")) << Errors;
  EXPECT_EQ(std::string::npos, Errors.find(broken)) << Errors;
  EXPECT_EQ(2, Run({"--out-dir", In("no\nfolder"), In(broken + ".HPG")}));
  EXPECT_NE(std::string::npos,
            Errors.find("the folder $'" + In("no\\nfolder") + "' does not exist"))
      << Errors;
}

TEST_F(RenderTool, AClosedStandardOutputIsNamed) {
  // The shell's >&- closes standard output before the program starts, and the output name - asks
  // for the picture on that stream.
  const std::string command =
      Quote(Tool) + " " + Quote(Examples + "/SWEEP.HPG") + " - >&- 2>" + Quote(In("err.txt"));
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so the macros must unpack it. A plain 0,
  // as expected of the second command, needs no unpacking.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadAll(In("err.txt")), "plotix-render: cannot write -: standard output is closed\n");
  // A named output is written all the same.
  const std::string named =
      Quote(Tool) + " " + Quote(Examples + "/SWEEP.HPG") + " " + Quote(In("sweep.png")) + " >&-";
  EXPECT_EQ(0, std::system(named.c_str()));
  EXPECT_EQ(500u, SizeOfPng(ReadAll(In("sweep.png"))).Width);
}

TEST_F(RenderTool, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string OnOutput;  // empty: nothing on standard output
    std::string OnErrors;  // empty: nothing on standard error
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: plotix-render", ""},
      {{"-h"}, 0, "--out-dir DIR", ""},
      {{"--version"}, 0, std::string("plotix-render ") + PlotixVersion + "\n", ""},
      {{"--version", "--bogus"}, 0, PlotixVersion, ""},
      {{"--bogus", "--help"}, 0, "Usage: plotix-render", ""},  // help wins, as for every program
      {{"--no-such-option", In("a.HPG"), In("b.png")}, 2, "", "unknown option --no-such-option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.front());
    EXPECT_EQ(c.Status, Run(c.Arguments));
    // Searching for an empty string succeeds at position 0 of any text, so silence on a stream has
    // to be checked by equality.
    if (c.OnOutput.empty()) {
      EXPECT_EQ("", Output);
    } else {
      EXPECT_NE(std::string::npos, Output.find(c.OnOutput)) << Output;
    }
    if (c.OnErrors.empty()) {
      EXPECT_EQ("", Errors);
    } else {
      EXPECT_NE(std::string::npos, Errors.find(c.OnErrors)) << Errors;
    }
  }
}

TEST_F(RenderTool, ConvertsAFolderInOneRun) {
  // The broken plot goes third of four, so the picture of SWEEP shows that the run carries on
  // after a failure.
  Folder.Write("broken.HPG", "PU;PA");
  const std::filesystem::path out = Folder.Path / "out";
  // The output folder must exist beforehand, since a missing one is a usage error with status 2.
  std::filesystem::create_directories(out);
  EXPECT_EQ(1, Run({"--out-dir", out.string(), Examples + "/ANALYZER.HPG",
                    Examples + "/WAVEFORM.HPG", In("broken.HPG"), Examples + "/SWEEP.HPG"}));
  // Each picture takes its input's stem, and even the broken plot leaves one of full height.
  for (const char* stem : {"ANALYZER", "WAVEFORM", "broken", "SWEEP"}) {
    EXPECT_EQ(500u, SizeOfPng(ReadAll(out / (std::string(stem) + ".png"))).Height) << stem;
  }
  EXPECT_NE(std::string::npos, Errors.find("broken.HPG")) << Errors;
  EXPECT_EQ(std::string::npos, Errors.find("ANALYZER.HPG")) << Errors;
}

TEST_F(RenderTool, PrinterOutputIsOnePdfPage) {
  ASSERT_EQ(0, Run({"--printer", Examples + "/WAVEFORM.HPG", In("wave.pdf")})) << Errors;
  const std::string pdf = ReadAll(In("wave.pdf"));
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  ASSERT_EQ(0u, pdf.rfind("%PDF", 0));
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // "/Type /Page" also matches the page tree's "/Type /Pages", so those 12 characters are
    // compared and such a match adds 0.
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  }
  EXPECT_EQ(1u, pages);
}

TEST_F(RenderTool, PrinterPngIsThePageAt360DotsPerInch) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  ASSERT_EQ(0, Run({"--printer", Examples + "/SWEEP.HPG", In("sweep.png")})) << Errors;
  const PngSize size = SizeOfPng(ReadAll(In("sweep.png")));
  // A4 (8.27 x 11.69 in) or Letter (8.5 x 11 in), upright
  const bool a4 = size.Width >= 2970 && size.Width <= 2980 && size.Height >= 4205 && size.Height <= 4215;
  const bool letter = size.Width == 3060 && size.Height == 3960;
  EXPECT_TRUE(a4 || letter) << size.Width << " x " << size.Height;
}

}  // namespace
