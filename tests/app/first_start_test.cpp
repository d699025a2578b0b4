// The first start on a fresh prefix: the folders that the original system's
// installer made, made at start; a message that says why when they cannot be.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/first_start.h"
#include "platform/vcl/modal_answers.h"

namespace {

namespace fs = std::filesystem;

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/plotix-first-start-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    base_ = dir;
    modal_answers::Reset();
  }
  void TearDown() override {
    ::unsetenv("PLOTIX_PREFIX");
    modal_answers::Reset();
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  void UsePrefix(const fs::path& prefix) { ::setenv("PLOTIX_PREFIX", prefix.c_str(), 1); }
  // The folders below `root`, relative to it, sorted.
  static std::vector<std::string> FoldersBelow(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_directory()) found.push_back(fs::relative(entry.path(), root).string());
    std::sort(found.begin(), found.end());
    return found;
  }
  fs::path base_;
};

// What a prefix holds before the first start, and the folders it holds after.
struct LayoutCase {
  const char* name;
  std::vector<std::string> before;  // folders made first, relative to the prefix
  std::vector<std::string> after;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class FirstStartLayouts : public FirstStart, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FirstStartLayouts, MakesWhatIsMissingAndKeepsWhatExists) {
  const fs::path prefix = base_ / "prefix";
  for (const std::string& folder : GetParam().before) fs::create_directories(prefix / folder);
  UsePrefix(prefix);
  EXPECT_EQ(PrepareFirstStart(), "");
  EXPECT_EQ(FoldersBelow(prefix), GetParam().after);
  EXPECT_EQ(modal_answers::Mismatches(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartLayouts,
    ::testing::Values(
        LayoutCase{"PrefixMissing", {}, {"dosdevices", "drive_c", "drive_c/plotix"}},
        LayoutCase{"PrefixEmpty", {"."}, {"dosdevices", "drive_c", "drive_c/plotix"}},
        LayoutCase{"OnlyDriveC", {"drive_c"}, {"dosdevices", "drive_c", "drive_c/plotix"}},
        LayoutCase{"CaptureFolderInCapitals", {"drive_c/PLOTIX"}, {"dosdevices", "drive_c", "drive_c/PLOTIX"}},
        LayoutCase{"Complete",
                   {"dosdevices", "drive_c/plotix"},
                   {"dosdevices", "drive_c", "drive_c/plotix"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstStart, FilesInAnExistingCaptureFolderStay) {
  const fs::path prefix = base_ / "prefix";
  fs::create_directories(prefix / "drive_c" / "plotix");
  std::ofstream(prefix / "drive_c" / "plotix" / "2403051407.HPG") << "IN;SP;";
  UsePrefix(prefix);
  EXPECT_EQ(PrepareFirstStart(), "");
  EXPECT_EQ(fs::file_size(prefix / "drive_c" / "plotix" / "2403051407.HPG"), 6u);
}

// A prefix that cannot hold the folders: the message says where captures go
// and why, in a box. (Missing permissions would do too, but not for root,
// who runs the tests on CI; a file in a folder's place fails for anyone.)
struct FailureCase {
  const char* name;
  const char* prefix;   // PLOTIX_PREFIX, relative to the test's folder
  const char* blocker;  // a file where a folder belongs, relative to the same
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FirstStartFailures : public FirstStart, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FirstStartFailures, SayWhereCapturesGoAndWhyInABox) {
  const fs::path blocker = base_ / GetParam().blocker;
  fs::create_directories(blocker.parent_path());
  std::ofstream(blocker) << "not a folder";
  const fs::path prefix = base_ / GetParam().prefix;
  UsePrefix(prefix);
  AnsiString shown;
  modal_answers::Acknowledge(&shown);

  const std::string message = PrepareFirstStart();

  EXPECT_NE(message.find("c:\\plotix\\"), std::string::npos) << message;
  EXPECT_NE(message.find((prefix / "drive_c" / "plotix").string()), std::string::npos) << message;
  EXPECT_NE(message.find(blocker.string() + ": Not a directory"), std::string::npos) << message;
  EXPECT_EQ(shown, message + ".");
  EXPECT_EQ(modal_answers::Pending(), 0);
  EXPECT_EQ(modal_answers::Mismatches(), 0);
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartFailures,
    ::testing::Values(FailureCase{"PrefixIsAFile", "p", "p"},
                      FailureCase{"PrefixBelowAFile", "f/p", "f"},
                      FailureCase{"DriveCIsAFile", "p", "p/drive_c"},
                      FailureCase{"DosDevicesIsAFile", "p", "p/dosdevices"},
                      FailureCase{"CaptureFolderIsAFile", "p", "p/drive_c/plotix"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
