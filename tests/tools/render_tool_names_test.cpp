// plotix-render with names in any language, relative paths with "..", and
// inputs that are no regular file, run as a user runs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Tool = PLOTIX_RENDER_PATH;

// Two plots that draw differently.
const std::string BluePlot = "SP2;PU;PA600,1000;PD;PA2400,1000;";
const std::string GreenPlot = "SP1;PU;PA600,250;PD;PA3240,250;";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool IsPng500(const std::string& bytes) {
  // Signature, then the IHDR chunk's width and height of 500 (0x1F4).
  return bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
         bytes.compare(16, 8, std::string("\0\0\x01\xF4\0\0\x01\xF4", 8)) == 0;
}

class RenderNames : public ::testing::Test {
 protected:
  RenderNames() {
    char pattern[] = "/tmp/plotix-render-names-XXXXXX";
    top_ = mkdtemp(pattern);
  }
  ~RenderNames() override {
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }

  // Runs the tool in `folder` with these arguments, at most 20 s (a hang
  // fails instead of blocking); returns its exit status, keeps its errors.
  int Run(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::string command = "cd " + Quote(folder.string()) + " && timeout 20 " + Quote(Tool);
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    const fs::path errors = top_ / "stderr.txt";
    command += " 2>" + Quote(errors.string());
    const int status = std::system(command.c_str());
    errors_ = ReadAll(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path top_;
  std::string errors_;
};

// ---- Folders and files of any name ---------------------------------------------

class FolderNames : public RenderNames, public ::testing::WithParamInterface<const char*> {};

TEST_P(FolderNames, OneFileAndAnOutputFolder) {
  const fs::path folder = top_ / GetParam();
  fs::create_directories(folder / "out");
  const fs::path plot = folder / (std::string(GetParam()) + ".HPG");
  WriteAll(plot, BluePlot);
  WriteAll(top_ / "reference.HPG", BluePlot);
  ASSERT_EQ(0, Run(top_, {"reference.HPG", "reference.png"})) << errors_;
  const std::string reference = ReadAll(top_ / "reference.png");
  ASSERT_TRUE(IsPng500(reference));

  // One file, by its absolute name.
  const fs::path png = folder / "one.png";
  EXPECT_EQ(0, Run(top_, {plot.string(), png.string()})) << errors_;
  EXPECT_EQ(ReadAll(png), reference);

  // Into an output folder, the output named after the input.
  EXPECT_EQ(0, Run(top_, {"--out-dir", (folder / "out").string(), plot.string()})) << errors_;
  EXPECT_EQ(ReadAll(folder / "out" / (std::string(GetParam()) + ".png")), reference);

  // As the print command prints it, into a PDF file.
  const fs::path pdf = folder / "one.pdf";
  EXPECT_EQ(0, Run(top_, {"--printer", plot.string(), pdf.string()})) << errors_;
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");

  // A missing file is reported with its name as it was given; a name that is
  // no UTF-8 is quoted as the shell writes it, so that it can be pasted back.
  const fs::path missing = folder / "missing.HPG";
  EXPECT_EQ(1, Run(top_, {missing.string(), png.string()}));
  const bool utf8 = std::string(GetParam()) != "caf\xE9";
  const std::string shown =
      utf8 ? missing.string()
           : "$'" + (folder.parent_path() / "caf\\xE9" / "missing.HPG").string() + "'";
  EXPECT_NE(std::string::npos, errors_.find("File not found: " + shown)) << errors_;
}

INSTANTIATE_TEST_SUITE_P(Names, FolderNames,
                         ::testing::Values("café", "Müller", "日本語", "plots 📈", "caf\xE9"),
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

// ---- Relative paths ---------------------------------------------------------------

// In p/sub, "../x.HPG" is p/x.HPG, not p/sub/x.HPG.
TEST_F(RenderNames, RelativePathsClimbWithDotDot) {
  const fs::path p = top_ / "p";
  fs::create_directories(p / "sub" / "deeper");
  WriteAll(p / "x.HPG", BluePlot);
  WriteAll(p / "sub" / "x.HPG", GreenPlot);
  ASSERT_EQ(0, Run(p, {"x.HPG", "blue.png"})) << errors_;
  ASSERT_EQ(0, Run(p, {"sub/x.HPG", "green.png"})) << errors_;
  const std::string blue = ReadAll(p / "blue.png");
  const std::string green = ReadAll(p / "green.png");
  ASSERT_NE(blue, green);

  const struct {
    fs::path from;
    const char* input;
    const char* output;
    fs::path written;
    const std::string* expected;
  } cases[] = {
      {p / "sub", "../x.HPG", "../o1.png", p / "o1.png", &blue},
      {p / "sub", "..\\x.HPG", "o2.png", p / "sub" / "o2.png", &blue},
      {p / "sub" / "deeper", "../../x.HPG", "../o3.png", p / "sub" / "o3.png", &blue},
      {p / "sub" / "deeper", "../x.HPG", "o4.png", p / "sub" / "deeper" / "o4.png", &green},
      {p / "sub", "deeper/../../sub/x.HPG", "o5.png", p / "sub" / "o5.png", &green},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " from " + c.from.string());
    EXPECT_EQ(0, Run(c.from, {c.input, c.output})) << errors_;
    EXPECT_EQ(ReadAll(c.written), *c.expected);
  }
}

// ---- Inputs that are no regular file -------------------------------------------------

TEST_F(RenderNames, RefusesWhatIsNoRegularFileByName) {
  mkfifo((top_ / "pipe.HPG").c_str(), 0600);
  fs::create_directories(top_ / "folder.HPG");
  const struct {
    std::string input;
    const char* kind;
  } cases[] = {
      {"/dev/zero", "a character device"},
      {(top_ / "pipe.HPG").string(), "a pipe"},
      {(top_ / "folder.HPG").string(), "a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(1, Run(top_, {c.input, "out.png"}));  // 124 would be the time-out
    EXPECT_NE(std::string::npos,
              errors_.find("Not a regular file (" + std::string(c.kind) + "): " + c.input))
        << errors_;
    EXPECT_EQ(1, Run(top_, {"--printer", c.input, "out.pdf"}));
    EXPECT_NE(std::string::npos, errors_.find("Not a regular file")) << errors_;
  }
}

}  // namespace
