// The prefix: DOS paths and COM names mapped onto the file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/prefix.h"

namespace {

namespace fs = std::filesystem;

// Checks how DOS-style paths and COM port numbers turn into native names. Each fixture test gets a
// fresh temporary prefix tree, announced through PLOTIX_PREFIX, and the table rows are passed to
// NativePath and compared with an expected path. The rows with a drive or a root write "@" for the
// prefix, while the relative rows run from a folder inside the tree so that ".." has something to
// climb out of. The remaining tests cover the COM links, the folders made by Prepare and the
// default root under HOME. The environment and the working folder belong to the whole process, so
// the fixtures set them before a test and undo them after it.
class Prefix : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/plotix-prefix-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    root_ = dir;
    ::setenv("PLOTIX_PREFIX", (root_.string() + "/").c_str(), 1);  // a trailing slash is dropped
    fs::create_directories(root_ / "drive_c" / "PLOTIX" / "Sub");
    fs::create_directories(root_ / "drive_d" / "data");
    fs::create_directories(root_ / "dosdevices");
    std::ofstream(root_ / "drive_c" / "PLOTIX" / "2403051407.HPG") << "IN;";
    // Names in UTF-8 and one that is not UTF-8 at all.
    fs::create_directories(root_ / "drive_c" / "Café" / "Müller");
    // The literal is split because a hex escape takes in every hex digit after it: "\xFFab" would
    // be one oversized value instead of the byte FF followed by "ab".
    fs::create_directories(root_ / "drive_c" / "\xFF" "ab");
  }
  void TearDown() override {
    ::unsetenv("PLOTIX_PREFIX");
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of TearDown.
    fs::remove_all(root_, ignored);
  }
  std::string R(const std::string& rest) const { return root_.string() + rest; }
  fs::path root_;
};

struct PathCase {
  const char* name;
  std::string dos;
  std::string expected;  // with "@" for the prefix; "" as it is
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PrefixPaths : public Prefix, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PrefixPaths, MapsToTheNativePath) {
  std::string expected = GetParam().expected;
  // With the prefix /tmp/p, "@/drive_c" becomes "/tmp/p/drive_c". An empty expectation stays
  // empty, which is how a row demands that a name containing a NUL maps to nothing.
  if (!expected.empty() && expected[0] == '@') expected = R(expected.substr(1));
  EXPECT_EQ(prefix::NativePath(GetParam().dos), expected);
}

// Existing names take the spelling on disk and missing ones keep their own, so a new file in
// c:\plotix lands in PLOTIX under the name given. ".." is resolved before matching: c:\x\..\plotix
// finds PLOTIX, but c:\x\y\..\plotix leaves the missing x in front and plotix stays as typed. Only
// ASCII letters fold, so CAFé matches Café while mÜLLER does not match Müller. The NUL rows give
// an explicit length, because a string built from the literal alone would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefixPaths,
    ::testing::Values(
        PathCase{"Empty", "", ""},
        PathCase{"FolderAsSpelledOnDisk", "c:\\PLOTIX", "@/drive_c/PLOTIX"},
        PathCase{"FolderInOtherCase", "c:\\plotix\\", "@/drive_c/PLOTIX"},
        PathCase{"UpperDriveLetter", "C:\\Plotix\\2403051407.hpg",
                 "@/drive_c/PLOTIX/2403051407.HPG"},
        PathCase{"NewFileKeepsItsSpelling", "c:\\plotix\\2501011200.HPG",
                 "@/drive_c/PLOTIX/2501011200.HPG"},
        PathCase{"BelowMissingFolderNothingIsMatched", "c:\\nothere\\sub\\X.hpg",
                 "@/drive_c/nothere/sub/X.hpg"},
        PathCase{"NestedFolders", "c:\\plotix\\SUB\\a.txt", "@/drive_c/PLOTIX/Sub/a.txt"},
        PathCase{"RepeatedAndForwardSeparators", "c:\\\\plotix//sub\\", "@/drive_c/PLOTIX/Sub"},
        PathCase{"OtherDrive", "D:\\DATA\\x", "@/drive_d/data/x"},
        PathCase{"DriveRoot", "c:\\", "@/drive_c"}, PathCase{"BareDrive", "c:", "@/drive_c"},
        PathCase{"RootedWithoutDrive", "\\plotix", "@/drive_c/PLOTIX"},
        PathCase{"DotAndDotDot", "c:\\plotix\\.\\sub\\..\\2403051407.HPG",
                 "@/drive_c/PLOTIX/2403051407.HPG"},
        PathCase{"DotDotStopsAtTheDriveRoot", "c:\\..\\..\\plotix", "@/drive_c/PLOTIX"},
        PathCase{"NativeAbsoluteUnchanged", "/tmp/Some\\Name.HPG", "/tmp/Some\\Name.HPG"},
        PathCase{"Utf8NamesMatchWithAsciiCaseFolded", "c:\\CAFé\\mÜLLER\\x",
                 "@/drive_c/Café/mÜLLER/x"},
        PathCase{"Utf8NamesExact", "c:\\Café\\Müller", "@/drive_c/Café/Müller"},
        PathCase{"NonUtf8BytesPassUnchanged",
                 "c:\\\xFF"
                 "AB\\x",
                 "@/drive_c/\xFF"
                 "ab/x"},
        PathCase{"DotDotBelowTheDriveRootClimbs", "c:\\plotix\\sub\\..\\..\\d", "@/drive_c/d"},
        PathCase{"RootedDotDotStopsAtTheRoot", "\\..\\plotix", "@/drive_c/PLOTIX"},
        PathCase{"OtherDriveDotDotStopsAtItsRoot", "d:\\data\\..\\..\\..\\DATA", "@/drive_d/data"},
        PathCase{"MissingFolderTakenBackByDotDotStillMatches", "c:\\x\\..\\plotix\\2403051407.hpg",
                 "@/drive_c/PLOTIX/2403051407.HPG"},
        PathCase{"TwoMissingFoldersTakenBack", "c:\\x\\y\\..\\..\\plotix\\SUB",
                 "@/drive_c/PLOTIX/Sub"},
        PathCase{"MissingFolderHalfTakenBack", "c:\\x\\y\\..\\plotix", "@/drive_c/x/plotix"},
        PathCase{"NulInADosName", std::string("c:\\..\0x", 7), ""},
        PathCase{"NulAfterDotDot", std::string("\\..\0", 4), ""},
        PathCase{"NulInANativeName", std::string("/tmp/a\0b", 8), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Relative paths, from the working folder <prefix>/drive_c/PLOTIX/Sub: ".."
// climbs above where the path starts, as the file system would take it.
class RelativePaths : public Prefix, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since it creates the folder that becomes the working
    // folder.
    Prefix::SetUp();
    saved_ = fs::current_path();
    fs::current_path(root_ / "drive_c" / "PLOTIX" / "Sub");
  }
  void TearDown() override {
    // Leave the tree before the base TearDown deletes it, or the process would be left in a folder
    // that no longer exists.
    fs::current_path(saved_);
    Prefix::TearDown();
  }
  fs::path saved_;
};

TEST_P(RelativePaths, KeepTheirDotDots) {
  const std::string mapped = prefix::NativePath(GetParam().dos);
  // In "x/../../o.png" the first ".." cancels x and the second survives, giving "../o.png". A
  // leading ".." is kept here, while a rooted path drops it at the drive root.
  EXPECT_EQ(mapped, GetParam().expected);
  // What the mapped path names is what the file system finds from here.
  if (GetParam().expected.find("2403051407") != std::string::npos) {
    // The relative result is resolved against the working folder Sub, so "../2403051407.HPG" has
    // to reach the file that SetUp wrote in PLOTIX.
    EXPECT_TRUE(fs::is_regular_file(mapped)) << mapped;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativePaths,
    ::testing::Values(
        PathCase{"ParentFile", "../2403051407.HPG", "../2403051407.HPG"},
        PathCase{"ParentFileOtherCase", "..\\2403051407.hpg", "../2403051407.HPG"},
        PathCase{"TwoUp", "../../PLOTIX/2403051407.HPG", "../../PLOTIX/2403051407.HPG"},
        PathCase{"TwoUpThenDownInOtherCase", "..\\..\\plotix\\2403051407.HPG",
                 "../../PLOTIX/2403051407.HPG"},
        PathCase{"DownThenUpPastTheStart", "x/../../o.png", "../o.png"},
        PathCase{"DotThenUp", "./../o.png", "../o.png"},
        PathCase{"OnlyUp", "..", ".."},
        PathCase{"DownAndBack", "a/b/../c.HPG", "a/c.HPG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Prefix, ComDevicesFollowTheirLinksElseTheSerialPorts) {
  // SetUp put a slash after the prefix, so equality with root_ shows that Root removed it.
  EXPECT_EQ(prefix::Root(), root_.string());
  EXPECT_EQ(prefix::ComLinkPath(3), R("/dosdevices/com3"));
  // COM numbers start at 1 and ttyS numbers at 0, hence COM12 is ttyS11. Numbers below 1 have no
  // device and give an empty string.
  EXPECT_EQ(prefix::ComDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(prefix::ComDevicePath(12), "/dev/ttyS11");
  EXPECT_EQ(prefix::ComDevicePath(0), "");
  EXPECT_EQ(prefix::ComDevicePath(-1), "");
  fs::create_symlink("/dev/pts/77", root_ / "dosdevices" / "com3");  // dangling is fine
  // The path of the link itself comes back, not its target, even though the target need not exist.
  EXPECT_EQ(prefix::ComDevicePath(3), R("/dosdevices/com3"));
}

// Whatever road names the capture folder, preparing the prefix finds the
// one that exists and never makes a second one differing only in case.
TEST_F(Prefix, PrepareNeverMakesAFolderThatDiffersOnlyInCase) {
  // An empty result means success. The first three names all lead to folders that are already
  // there; the last one cancels the missing nothere and adds New inside PLOTIX.
  EXPECT_EQ(prefix::Prepare({"c:\\x\\..\\plotix", "c:\\plotix", "C:\\PLOTIX\\sub\\",
                             "c:\\nothere\\..\\Plotix\\New"}),
            "");
  std::vector<std::string> below;
  for (const auto& entry : fs::directory_iterator(root_ / "drive_c"))
    below.push_back(entry.path().filename());
  // directory_iterator promises no order. std::string compares bytes as unsigned, so the name
  // starting with FF sorts last.
  std::sort(below.begin(), below.end());
  // The exact list also shows that x and nothere, cancelled by "..", were not created on the way.
  EXPECT_EQ(below, (std::vector<std::string>{"Café", "PLOTIX",
                                             "\xFF"
                                             "ab"}));
  EXPECT_TRUE(fs::is_directory(root_ / "drive_c" / "PLOTIX" / "New"));
  // The explicit length carries the NUL into the string; Prepare answers with an error text
  // instead of creating the part before the NUL.
  const std::string refused = prefix::Prepare({std::string("c:\\plotix\0..", 13)});
  EXPECT_NE(refused.find("Invalid argument"), std::string::npos) << refused;
}

TEST(PrefixRoot, DefaultsToDotPlotixInTheHomeFolder) {
  const char* oldPrefix = std::getenv("PLOTIX_PREFIX");
  const char* oldHome = std::getenv("HOME");
  // Copy the values now, since the pointers from getenv may stop being valid once the environment
  // is changed below.
  const std::string savedPrefix = oldPrefix ? oldPrefix : "";
  const std::string savedHome = oldHome ? oldHome : "";
  ::unsetenv("PLOTIX_PREFIX");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(prefix::Root(), "/home/someone/.plotix");
  EXPECT_EQ(prefix::NativePath("c:\\x"), "/home/someone/.plotix/drive_c/x");
  if (!savedPrefix.empty()) ::setenv("PLOTIX_PREFIX", savedPrefix.c_str(), 1);
  if (!savedHome.empty()) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
