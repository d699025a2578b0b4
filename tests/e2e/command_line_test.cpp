// The programs' command lines as a user meets them: --help and --version on
// standard output with exit 0, a usage error on standard error with exit 2,
// and plotix-disp without a display saying so in one line.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "plotix_version.h"

namespace fs = std::filesystem;

namespace {

// What one finished run left behind, filled in by RunProgram. The status stays -1 only until the
// child has been waited for; exit codes and signals are both folded into it.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Binary mode hands back carriage returns and NUL bytes as written. A file that cannot be opened
// yields an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program with the environment changed as given ("NAME=value" sets,
// "NAME" alone removes) and its output in files.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& environment) {
  // The test's own process ID keeps test processes running side by side out of each other's
  // folder. Within one process the calls must follow one another, since each ends by removing the
  // folder.
  const fs::path folder = fs::temp_directory_path() / ("plotix-cli-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path out = folder / "out";
  const fs::path err = folder / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    // Opening with "w" creates both files even if the program prints nothing. On failure the child
    // leaves through _exit, which does not flush stdio buffers copied from the test process.
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    // The changes are made after the fork, so they reach the program through execv but leave the
    // test process's own environment as it was.
    for (const std::string& change : environment) {
      const auto equals = change.find('=');
      if (equals == std::string::npos) {
        unsetenv(change.c_str());
      } else {
        // The split is at the first '=': "DISPLAY=:417" sets DISPLAY to ":417", and a further '='
        // would belong to the value.
        setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
      }
    }
    // execv wants mutable pointers and a null pointer at the end. The pointers refer to the
    // strings of `program` and `args`, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed, as it does not return otherwise. Without this the child
    // would go on running the test code as a second copy.
    _exit(127);
  }
  int status = 0;
  // The output files are complete only once the child has ended, so the wait comes before reading
  // them. It has no time limit: the command lines given must make the program end by itself.
  waitpid(pid, &status, 0);
  Outcome outcome;
  // A death by signal becomes 128 plus its number, so a crash with signal 11 reads as 139 and
  // cannot pass for one of the expected 0, 1 or 2.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  fs::remove_all(folder);
  return outcome;
}

// One row of the table below. The expected texts are beginnings only, so wording further down a
// help text may change without breaking a row.
struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> environment;
  int status;
  const char* outStart;  // what standard output begins with; nullptr: it is empty
  const char* errStart;  // what standard error begins with; nullptr: it is empty
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Version(const char* program) { return std::string(program) + " " + PlotixVersion + "\n"; }

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersOnTheRightStreamWithTheRightStatus) {
  const Case& c = GetParam();
  const std::string name = c.program;
  // The paths come from macros set by the build. Any name other than the first two selects the
  // renderer, so a misspelt one in the table would run plotix-render.
  const std::string program = name == "plotix-disp"     ? PLOTIX_DISP_PATH
                              : name == "plotix-device" ? PLOTIX_DEVICE_PATH
                                                        : PLOTIX_RENDER_PATH;
  const Outcome outcome = RunProgram(program, c.args, c.environment);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  // A null expectation demands an empty stream, so text sent to the wrong stream fails even if its
  // wording is right.
  if (c.outStart == nullptr) {
    EXPECT_EQ(outcome.out, "");
  } else {
    // substr clips when the output is shorter than the expected text, so a short answer fails the
    // comparison instead of throwing.
    EXPECT_EQ(outcome.out.substr(0, std::string(c.outStart).size()), c.outStart) << outcome.out;
  }
  if (c.errStart == nullptr) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_EQ(outcome.err.substr(0, std::string(c.errStart).size()), c.errStart) << outcome.err;
  }
}

// Entries without '=' are removed by RunProgram, so the results do not depend on the desktop
// session the tests run in.
const std::vector<std::string> kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLine,
    testing::Values(
        Case{"DispHelp", "plotix-disp", {"--help"}, kNoDisplay, 0, "Usage: plotix-disp [options]", nullptr},
        Case{"DispShortHelp", "plotix-disp", {"-h"}, kNoDisplay, 0, "Usage: plotix-disp [options]", nullptr},
        Case{"DispVersion", "plotix-disp", {"--version"}, kNoDisplay, 0, "plotix-disp 1", nullptr},
        Case{"DispUnknownOption", "plotix-disp", {"--colour"}, kNoDisplay, 2, nullptr,
             "plotix-disp: unknown option --colour\nTry 'plotix-disp --help'"},
        Case{"DispHelpWinsOverAnError", "plotix-disp", {"--colour", "--help"}, kNoDisplay, 0,
             "Usage: plotix-disp", nullptr},
        Case{"DispWithoutAnyDisplay", "plotix-disp", {}, kNoDisplay, 1, nullptr,
             "plotix-disp: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        Case{"DispWithADisplayNobodyServes", "plotix-disp", {}, {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DISPLAY=:417"},
             1, nullptr, "plotix-disp: cannot open display :417: no X server answers on /tmp/.X11-unix/X417\n"},
        Case{"DispOnXcbWithoutX", "plotix-disp", {}, {"DISPLAY", "QT_QPA_PLATFORM=xcb"}, 1, nullptr,
             "plotix-disp: no display: DISPLAY is not set\n"},
        Case{"DeviceHelp", "plotix-device", {"--help"}, {}, 0, "Usage: plotix-device [options] FILE|-", nullptr},
        Case{"DeviceVersion", "plotix-device", {"--version"}, {}, 0, "plotix-device 1", nullptr},
        Case{"DeviceUnknownOption", "plotix-device", {"--colour"}, {}, 2, nullptr,
             "plotix-device: unknown option --colour\nTry 'plotix-device --help'"},
        Case{"RenderHelp", "plotix-render", {"--help"}, {}, 0,
             "Usage: plotix-render [options] INPUT.HPG OUTPUT\n"
             "  or:  plotix-render [options] --out-dir DIR INPUT...\n",
             nullptr},
        Case{"RenderVersion", "plotix-render", {"--version"}, {}, 0, "plotix-render 1", nullptr},
        Case{"RenderUnknownOption", "plotix-render", {"-x"}, {}, 2, nullptr, "plotix-render: unknown option -x\n"},
        // A line break in an option's value is refused, naming the option:
        // the rest would be read as further lines of the settings file.
        Case{"DispPortWithALineBreak", "plotix-disp", {"--port", "/dev/ttyUSB0\nSilence=100"}, kNoDisplay, 2,
             nullptr, "plotix-disp: --port: the value holds a line break\nTry 'plotix-disp --help'"},
        Case{"DispBaudWithACarriageReturn", "plotix-disp", {"--baud=38400\r"}, kNoDisplay, 2, nullptr,
             "plotix-disp: --baud: the value holds a line break\n"},
        Case{"DevicePortWithALineBreak", "plotix-device", {"--port", "1\n2", "-"}, {}, 2, nullptr,
             "plotix-device: --port: the value holds a line break\n"},
        Case{"RenderFormatWithALineBreak", "plotix-render", {"--format", "svg\n", "a.HPG", "b"}, {}, 2, nullptr,
             "plotix-render: --format: the value holds a line break\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The whole version line, and the exact lines where the programs are silent.
TEST(CommandLineVersion, IsTheProjectVersionOnOneLine) {
  // The table checks only how the version line begins; here the whole output is compared, so a
  // second line or a missing line break fails.
  EXPECT_EQ(RunProgram(PLOTIX_DISP_PATH, {"--version"}, kNoDisplay).out, Version("plotix-disp"));
  EXPECT_EQ(RunProgram(PLOTIX_DEVICE_PATH, {"--version"}, {}).out, Version("plotix-device"));
  EXPECT_EQ(RunProgram(PLOTIX_RENDER_PATH, {"--version"}, {}).out, Version("plotix-render"));
}

// A manual page generator reads the option list from the help.
TEST(CommandLineHelp, ListsEveryOptionOnItsOwnLine) {
  for (const char* program : {PLOTIX_DISP_PATH, PLOTIX_DEVICE_PATH, PLOTIX_RENDER_PATH}) {
    const std::string help = RunProgram(program, {"--help"}, kNoDisplay).out;
    // The leading line breaks in the searched texts tie each to the start of a line, and the
    // trailing space after an option separates it from its description.
    EXPECT_NE(help.find("\nOptions:\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  -h, --help "), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --version "), std::string::npos) << help;
  }
}

}  // namespace
