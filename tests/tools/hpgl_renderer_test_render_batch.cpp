// plotix-render on a batch: any number of jobs gives the same files and the
// same messages in the order of the inputs; a terminal sees a progress line,
// anything else does not.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/tools/render_tool_test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class RenderBatch : public RenderTool {
 protected:
  // A batch of sample, broken, missing and same-named plots, in that mix.
  std::vector<std::string> Inputs() {
    fs::create_directories(In("other"));
    Folder.Write("cut.HPG", GoodPlot + "PA10,20");
    Folder.Write("bad-number.HPG", GoodPlot + "PA10;");
    Folder.Write("empty.HPG", "");
    Folder.Write("other/SWEEP.HPG", GoodPlot);
    std::vector<std::string> inputs;
    for (int round = 0; round < 2; ++round) {
      for (const char* name : {"ANALYZER", "WAVEFORM", "SWEEP"}) {
        inputs.push_back(Examples + "/" + name + ".HPG");
      }
    }
    inputs.insert(inputs.begin() + 1, In("cut.HPG"));
    inputs.insert(inputs.begin() + 3, In("missing.HPG"));
    inputs.insert(inputs.begin() + 5, In("other/SWEEP.HPG"));
    inputs.push_back(In("bad-number.HPG"));
    inputs.push_back(In("empty.HPG"));
    return inputs;
  }

  // Runs the tool with standard error on a new pseudo-terminal and returns
  // what the terminal received.
  std::string RunOnTerminal(const std::vector<std::string>& arguments) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    std::vector<std::string> words = {Tool};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, Tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    std::string seen;
    if (spawned == 0) {
      // The terminal reports EIO once the last program holding it is gone.
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
      }
      int status = 0;
      ::waitpid(child, &status, 0);
    }
    ::close(master);
    return seen;
  }
};

// The files a folder holds, with their bytes.
std::vector<std::pair<std::string, std::string>> FilesIn(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(RenderBatch, AnyNumberOfJobsGivesTheSameFilesAndMessagesInInputOrder) {
  const std::vector<std::string> inputs = Inputs();
  struct Setting {
    std::vector<std::string> Options;
    std::string Folder;
  };
  const std::vector<Setting> runs = {{{"--jobs", "1"}, "one"},
                                 {{"--jobs", "3"}, "three"},
                                 {{"-j", "8"}, "eight"},
                                 {{}, "cores"},
                                 {{"--format", "svg", "--jobs", "1"}, "svg-one"},
                                 {{"--format", "svg", "--jobs", "4"}, "svg-four"}};
  std::vector<std::string> messages;
  for (const Setting& run : runs) {
    SCOPED_TRACE(run.Folder);
    fs::create_directories(In(run.Folder));
    std::vector<std::string> arguments = run.Options;
    arguments.push_back("--out-dir");
    arguments.push_back(In(run.Folder));
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    EXPECT_EQ(1, Run(arguments));
    // Every message names its file; they come in the order of the inputs.
    std::size_t at = 0;
    for (const std::string& expected :
         {In("cut.HPG") + ": Read beyond end of file", "File not found: " + In("missing.HPG"),
          In("other/SWEEP.HPG") + ": written as " + In(run.Folder + "/SWEEP-2."),
          In("bad-number.HPG") + ": "}) {
      const std::size_t found = Errors.find(expected, at);
      EXPECT_NE(std::string::npos, found) << expected << " after " << at << " in\n" << Errors;
      if (found != std::string::npos) at = found;
    }
    // The output folder's whole path, so that a folder of the same name in
    // the inputs' paths stays.
    std::string withoutFolder = Errors;
    const std::string outFolder = In(run.Folder) + "/";
    for (std::size_t p; (p = withoutFolder.find(outFolder)) != std::string::npos;) {
      withoutFolder.replace(p, outFolder.size(), "OUT/");
    }
    messages.push_back(withoutFolder);
  }
  EXPECT_EQ(messages[0], messages[1]);
  EXPECT_EQ(messages[0], messages[2]);
  EXPECT_EQ(messages[0], messages[3]);
  EXPECT_EQ(messages[4], messages[5]);
  const auto one = FilesIn(In("one"));
  EXPECT_EQ(inputs.size() - 1, one.size());  // the missing input has no picture
  EXPECT_EQ(one, FilesIn(In("three")));
  EXPECT_EQ(one, FilesIn(In("eight")));
  EXPECT_EQ(one, FilesIn(In("cores")));
  EXPECT_EQ(FilesIn(In("svg-one")), FilesIn(In("svg-four")));
}

// Pen 2 takes the next colour of a cycle; each file starts its own, so a
// file's picture is the same alone, first or last in a batch, on one worker
// or on many.
TEST_F(RenderBatch, EachFileHasItsOwnPenCycleWhateverTheJobs) {
  std::vector<std::string> inputs;
  for (int file = 0; file < 24; ++file) {
    std::string plot = "PU;PA400,100;PD;";
    for (int pen = 0; pen <= file % 7; ++pen) {
      plot +=
          "SP2;PA" + std::to_string(400 + 300 * pen) + "," + std::to_string(200 + 60 * file) + ";";
    }
    plot += "LBfile " + std::to_string(file) + ";SP\r";
    const std::string name = "pen2-" + std::to_string(file) + ".HPG";
    Folder.Write(name, plot);
    inputs.push_back(In(name));
  }
  for (const char* format : {"png", "svg"}) {
    SCOPED_TRACE(format);
    const std::string alone = In(std::string("alone-") + format);
    fs::create_directories(alone);
    for (const std::string& input : inputs) {
      ASSERT_EQ(0, Run({"--format", format, "--out-dir", alone, input})) << Errors;
    }
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(jobs);
      const std::string batch = In(std::string("batch-") + format + "-" + jobs);
      fs::create_directories(batch);
      std::vector<std::string> arguments = {"--format", format, "--jobs", jobs, "--out-dir", batch};
      arguments.insert(arguments.end(), inputs.begin(), inputs.end());
      ASSERT_EQ(0, Run(arguments)) << Errors;
      EXPECT_EQ(FilesIn(alone), FilesIn(batch));
    }
  }
}

// Standard pages at the default size take their pixels from memory that
// earlier pages gave back, on any worker: each picture is what the file
// drawn alone gives. The pages differ in size, and each is filled whole in
// the colour of its file, so that a page whitened wrongly shows another's.
TEST_F(RenderBatch, StandardPagesAreTheSameAloneAndInABatch) {
  std::vector<std::string> inputs;
  for (int file = 0; file < 10; ++file) {
    const std::string width = std::to_string(4000 + 900 * (file % 4));
    const std::string height = std::to_string(6000 - 700 * (file % 5));
    const std::string plot = "IN;SP" + std::to_string(1 + file % 6) + ";PA0,0;RA" + width + "," +
                             height + ";SP1;PA" + width + ",0;PD0," + height + ";PU;";
    const std::string name = "page-" + std::to_string(file) + ".plt";
    Folder.Write(name, plot);
    inputs.push_back(In(name));
  }
  const std::string alone = In("alone");
  fs::create_directories(alone);
  for (const std::string& input : inputs) {
    ASSERT_EQ(0, Run({"--dialect", "standard", "--out-dir", alone, input})) << Errors;
  }
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string batch = In(std::string("batch-") + jobs);
    fs::create_directories(batch);
    std::vector<std::string> arguments = {"--dialect", "standard",  "--jobs",
                                          jobs,        "--out-dir", batch};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    ASSERT_EQ(0, Run(arguments)) << Errors;
    EXPECT_EQ(FilesIn(alone), FilesIn(batch));
  }
}

TEST_F(RenderBatch, ABadJobCountIsAUsageError) {
  for (const char* jobs : {"0", "-1", "x", "2x", ""}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(2, Run({"--jobs", jobs, "--out-dir", Folder.Path.string(), Examples + "/SWEEP.HPG"}));
    EXPECT_NE(std::string::npos, Errors.find("--jobs")) << Errors;
    EXPECT_FALSE(fs::exists(In("SWEEP.png")));
  }
}

TEST_F(RenderBatch, ATerminalSeesProgressAndNothingElseDoes) {
  const std::vector<std::string> inputs = Inputs();
  auto arguments = [&](std::vector<std::string> options) {
    options.push_back("--out-dir");
    options.push_back(Folder.Path.string());
    options.insert(options.end(), inputs.begin(), inputs.end());
    return options;
  };
  const std::string total = std::to_string(inputs.size());
  const std::string terminal = RunOnTerminal(arguments({}));
  EXPECT_NE(std::string::npos, terminal.find(total + "/" + total + " files")) << terminal;
  EXPECT_NE(std::string::npos, terminal.find("1/" + total + " files")) << terminal;
  // Messages still reach the terminal, on lines of their own.
  EXPECT_NE(std::string::npos, terminal.find("\r\033[Kplotix-render: " + In("cut.HPG"))) << terminal;

  const std::string quiet = RunOnTerminal(arguments({"--quiet"}));
  EXPECT_EQ(std::string::npos, quiet.find(" files")) << quiet;
  EXPECT_NE(std::string::npos, quiet.find(In("cut.HPG"))) << quiet;

  EXPECT_EQ(1, Run(arguments({})));
  EXPECT_EQ(std::string::npos, Errors.find(" files")) << Errors;
  EXPECT_EQ(std::string::npos, Errors.find('\r')) << Errors;
}

}  // namespace
