// Typed byte files and their errors, decimal conversion, byte search, dates,
// and the instrument's code page 932 text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vcl/dates.h"
#include "platform/vcl/runtime.h"
#include "platform/vcl/shell_quote.h"
#include "platform/vcl/sjis.h"

namespace {

namespace fs = std::filesystem;

// Checks the byte-file routines, number and date conversion, code page 932 decoding and shell
// quoting against a real file system and a real bash. The file tests prepare files with WriteBytes
// in a TempFolder, bind a name with AssignFile, open it with Reset, Rewrite or RewriteNew, and end
// with CloseFile; failures arrive as EInOutError with a code and the file's name. Tests of DOS
// names point PLOTIX_PREFIX at their folder and unset it afterwards, because the environment
// belongs to the whole process.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vcl_runtime_XXXXXX";
    FPath = mkdtemp(pattern);
    fs::permissions(FPath, fs::perms::all);  // reachable when the test drops privileges
  }
  // remove_all deletes symbolic links themselves and does not follow them, so tests may leave
  // links in the folder.
  ~TempFolder() { fs::remove_all(FPath); }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// The default lets other users read, so that a step run as another user can open a file that root
// wrote. An existing file is emptied first.
void WriteBytes(const std::string& path, const std::string& bytes, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read) {
  std::ofstream(path, std::ios::binary) << bytes;
  // Set after the temporary stream has closed, so that even a file with no permissions at all gets
  // its contents first.
  fs::permissions(path, perms);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take each byte as it is, white space and NUL included. A missing file
  // gives an empty string, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a step with the effective user "nobody", for whom permission bits
// count (root passes them). Returns false when the user cannot be changed.
bool AsUnprivilegedUser(const std::function<void()>& step) {
  const uid_t saved = geteuid();
  // An ordinary user is already bound by the permission bits, so the step runs as it is.
  if (saved != 0) {
    step();
    return true;
  }
  // Only the effective user changes; the process keeps root as its real user and can therefore
  // switch back. On false the step has not run.
  if (seteuid(65534) != 0) return false;
  try {
    step();
  } catch (...) {
    // Going on as the wrong user would distort every later test, so the whole run stops.
    if (seteuid(saved) != 0) std::abort();
    throw;
  }
  if (seteuid(saved) != 0) std::abort();
  return true;
}

// Eof is asked before each Read because reading past the end raises. The file must be open and
// stays open.
std::string ReadAll(TByteFile& file) {
  std::string bytes;
  while (!Eof(file)) {
    std::uint8_t b = 0;
    Read(file, b);
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

// --- Opening: what each case of name, file and mode gives ------------------

struct OpenCase {
  // Also becomes the test's name with other characters turned into underscores, so two titles must
  // differ in more than punctuation.
  const char* title;
  // Prepares the folder and returns the name to open.
  std::function<std::string(const TempFolder&)> prepare;
  // Passed to Reset.
  int mode;
  bool unprivileged;   // run as a user whom permission bits bind
  int expectedCode;    // 0: opens
  const char* expectedText;
};

// The open test compares against this text, so each case that expects to open must write exactly
// this.
const std::string kContent = "PU;PA1,2;";
// No write bit for anyone, but readable by others, since the step may run as a user who does not
// own the file.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Code 2 covers a missing file and a missing folder alike, 3 a path that leads through a plain
// file, and 5 a refusal, whose text gives the reason. A folder is named as such when opened for
// reading but gives "Access denied" when opened for writing. The device and pipe cases must be
// refused at opening: /dev/zero would keep ReadAll going without end, and a plain blocking open of
// a pipe for reading would wait for a writer.
const OpenCase kOpenCases[] = {
    {"existing file, default mode", [](const TempFolder& t) { WriteBytes(t / "a.HPG", kContent); return t / "a.HPG"; },
     fmOpenReadWrite, false, 0, ""},
    {"missing file", [](const TempFolder& t) { return t / "missing.HPG"; }, fmOpenReadWrite, false, 2,
     "File not found"},
    {"empty name", [](const TempFolder&) { return std::string(); }, fmOpenReadWrite, false, 2,
     "File not found"},
    {"missing folder", [](const TempFolder& t) { return t / "nofolder/a.HPG"; }, fmOpenRead, false, 2,
     "File not found"},
    {"a file used as a folder", [](const TempFolder& t) { WriteBytes(t / "f", "x"); return t / "f/a.HPG"; },
     fmOpenRead, false, 3, "Path not found"},
    {"a folder opened as a file", [](const TempFolder& t) { fs::create_directory(t / "d"); return t / "d"; },
     fmOpenRead, false, 5, "Not a regular file (a folder)"},
    {"a folder opened for writing", [](const TempFolder& t) { fs::create_directory(t / "d"); return t / "d"; },
     fmOpenReadWrite, false, 5, "Access denied"},
    {"a device that never ends", [](const TempFolder&) { return std::string("/dev/zero"); },
     fmOpenRead, false, 5, "Not a regular file (a character device)"},
    {"a pipe without a writer", [](const TempFolder& t) { mkfifo((t / "fifo").c_str(), 0600); return t / "fifo"; },
     fmOpenRead, false, 5, "Not a regular file (a pipe)"},
    {"a pipe opened for reading and writing",
     [](const TempFolder& t) { mkfifo((t / "fifo").c_str(), 0600); return t / "fifo"; },
     fmOpenReadWrite, false, 5, "Not a regular file (a pipe)"},
    {"a link to a file", [](const TempFolder& t) { WriteBytes(t / "a.HPG", kContent); fs::create_symlink(t / "a.HPG", t / "l"); return t / "l"; },
     fmOpenRead, false, 0, ""},
    {"a name in UTF-8", [](const TempFolder& t) { fs::create_directory(t / "日本語 😀"); WriteBytes(t / "日本語 😀/Müller.HPG", kContent); return t / "日本語 😀/Müller.HPG"; },
     fmOpenRead, false, 0, ""},
    {"a name that is not UTF-8", [](const TempFolder& t) { fs::create_directory(t / "caf\xE9"); WriteBytes(t / "caf\xE9/\xFF.HPG", kContent); return t / "caf\xE9/\xFF.HPG"; },
     fmOpenRead, false, 0, ""},
    {"a missing name that is not UTF-8", [](const TempFolder& t) { return t / "\xFF\xFE.HPG"; },
     fmOpenRead, false, 2, "File not found"},
    {"read-only file, read access only",
     [](const TempFolder& t) { WriteBytes(t / "ro.HPG", kContent, kReadOnly); return t / "ro.HPG"; },
     fmOpenRead, true, 0, ""},
    {"read-only file, read and write access",
     [](const TempFolder& t) { WriteBytes(t / "ro.HPG", kContent, kReadOnly); return t / "ro.HPG"; },
     fmOpenReadWrite, true, 5, "Access denied"},
    {"unreadable file, read access",
     [](const TempFolder& t) { WriteBytes(t / "none.HPG", kContent, fs::perms::none); return t / "none.HPG"; },
     fmOpenRead, true, 5, "Access denied"},
};

class OpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, OpensOrRaisesNamingTheFile) {
  const OpenCase& c = GetParam();
  TempFolder folder;
  const std::string name = c.prepare(folder);
  TByteFile file;
  AssignFile(file, name);
  // Stays 0 if nothing is raised, which is the code that the opening cases expect.
  int code = 0;
  std::string message;
  std::string content;
  // Opening, reading and closing form one step, so that all three run under the same user. An
  // EInOutError is caught here; other exceptions pass through AsUnprivilegedUser, which restores
  // the user first.
  const auto attempt = [&] {
    try {
      Reset(file, c.mode);
      content = ReadAll(file);
      CloseFile(file);
    } catch (const EInOutError& e) {
      code = e.ErrorCode;
      message = e.Message;
    }
  };
  if (c.unprivileged) {
    if (!AsUnprivilegedUser(attempt)) GTEST_SKIP() << "cannot drop privileges to check permissions";
  } else {
    attempt();
  }
  EXPECT_EQ(code, c.expectedCode);
  if (c.expectedCode == 0) {
    EXPECT_EQ(content, kContent);
  } else {
    // The name must come back byte for byte, also when it is not UTF-8.
    EXPECT_EQ(message, std::string(c.expectedText) + ": " + name);
    // A failed open leaves no descriptor behind, so there is nothing to close.
    EXPECT_EQ(file.Descriptor, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) {
                           std::string n = info.param.title;
                           // GoogleTest names take only letters, digits and underscores: "a link
                           // to a file" becomes "a_link_to_a_file". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// --- Reading, writing, the end of the file, closed files ------------------

// Read-only files are read through a buffer, the others byte by byte: both
// must behave alike.
constexpr int kReadModes[] = {fmOpenReadWrite, fmOpenRead};

TEST(TypedFile, ReadingPastTheEndRaisesAfterTheLastByte) {
  TempFolder folder;
  WriteBytes(folder / "two", "AB");
  for (int mode : kReadModes) {
    SCOPED_TRACE(mode);
    TByteFile file;
    AssignFile(file, folder / "two");
    Reset(file, mode);
    std::uint8_t b = 0;
    Read(file, b);
    EXPECT_EQ(b, 'A');
    // With a buffer both bytes may already have been fetched, yet the end is reached only when the
    // caller has read them.
    EXPECT_FALSE(Eof(file));
    Read(file, b);
    EXPECT_EQ(b, 'B');
    EXPECT_TRUE(Eof(file));
    try {
      Read(file, b);
      FAIL() << "read beyond the end did not raise";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 100);
      EXPECT_EQ(e.Message, "Read beyond end of file: " + folder / "two");
    }
    // The failed read leaves the file open, so it still has to be closed.
    CloseFile(file);
  }
}

TEST(TypedFile, EofFollowsAFileThatAnotherWriterExtends) {
  TempFolder folder;
  for (int mode : kReadModes) {
    SCOPED_TRACE(mode);
    // Written anew for each mode, as the previous pass left "AB" in the file.
    WriteBytes(folder / "growing", "A");
    TByteFile file;
    AssignFile(file, folder / "growing");
    Reset(file, mode);
    std::uint8_t b = 0;
    Read(file, b);
    EXPECT_TRUE(Eof(file));
    // The temporary stream closes at the end of the statement, so the byte is in the file before
    // Eof is asked again.
    std::ofstream(folder / "growing", std::ios::binary | std::ios::app) << "B";
    // Eof must look at the file again and not remember its earlier answer.
    ASSERT_FALSE(Eof(file));
    Read(file, b);
    EXPECT_EQ(b, 'B');
    EXPECT_TRUE(Eof(file));
    CloseFile(file);
  }
}

TEST(TypedFile, ReadsEveryByteOfAFileLongerThanItsBuffer) {
  TempFolder folder;
  std::string content;
  // 7 and 256 share no factor, so the bytes run through all 256 values before repeating: 0, 7, 14,
  // and at i = 37 it is 259 % 256 = 3. A byte lost or doubled at a buffer's edge shifts the rest
  // and shows in the comparison.
  for (int i = 0; i < 10000; ++i) content += static_cast<char>(i * 7 % 256);
  WriteBytes(folder / "long", content);
  for (int mode : kReadModes) {
    SCOPED_TRACE(mode);
    TByteFile file;
    AssignFile(file, folder / "long");
    Reset(file, mode);
    std::string read;
    std::uint8_t b = 0;
    while (!Eof(file)) {
      Read(file, b);
      read += static_cast<char>(b);
    }
    CloseFile(file);
    EXPECT_EQ(read, content);
  }
}

// FileSize is the file's size now, wherever the reading stands, and follows
// a writer that extends the file.
TEST(TypedFile, FileSizeIsTheSizeTheFileHasNow) {
  TempFolder folder;
  WriteBytes(folder / "sized", "ABCDE");
  TByteFile file;
  AssignFile(file, folder / "sized");
  Reset(file, fmOpenRead);
  EXPECT_EQ(FileSize(file), 5);
  std::uint8_t b = 0;
  Read(file, b);
  EXPECT_EQ(FileSize(file), 5);
  // Rewrites the same file in place, so the open descriptor sees the new length.
  WriteBytes(folder / "sized", "ABCDEFGH");
  EXPECT_EQ(FileSize(file), 8);
  CloseFile(file);
  WriteBytes(folder / "empty", "");
  // A closed TByteFile may be bound to another name and opened again.
  AssignFile(file, folder / "empty");
  Reset(file, fmOpenRead);
  EXPECT_EQ(FileSize(file), 0);
  CloseFile(file);
}

// SkipWhile stops before the first byte it does not match, across the
// read-ahead buffer's refills, and at the end of the file.
struct SkipCase {
  const char* Name;
  std::string Content;
  std::size_t ReadFirst;  // bytes read before the skip
  // What SkipWhile must return: the bytes it passed, without those of ReadFirst. For "ZZ", 200000
  // NULs and "Q" with two bytes read first, that is 200000.
  std::int64_t Passed;
  int Next;  // the byte read after the skip; -1: the end of the file
};

TEST(TypedFile, SkipWhilePassesMatchingBytesAndStopsBeforeTheFirstOther) {
  // Indexed by byte value, true for the bytes to pass.
  std::array<bool, 256> filler{};
  // Passes 0x00 to 0x40, which include NUL, line ends, space and digits; 'A', 0x41, is the first
  // to stop at. The byte 0x80 stops it too, so it has to be looked up as 128 and not as a negative
  // number.
  for (int b = 0; b < 0x41; ++b) filler[b] = true;
  const std::string far(200000, '\0');
  const std::vector<SkipCase> cases = {
      {"nothing to pass", "AB", 0, 0, 'A'},
      {"a few", std::string("\0\r\n ", 4) + "PA", 0, 4, 'P'},
      {"after a read", std::string("X\0\0Y", 4), 1, 2, 'Y'},
      {"beyond several buffers", far + "SP", 0, 200000, 'S'},
      {"from inside the first buffer past its end", "ZZ" + far + "Q", 2, 200000, 'Q'},
      {"to the end", "A" + far, 1, 200000, -1},
      {"an empty file", "", 0, 0, -1},
      {"high bytes are not filler", "\x80", 0, 0, 0x80},
  };
  TempFolder folder;
  for (const SkipCase& c : cases) {
    WriteBytes(folder / "skip", c.Content);
    for (int mode : kReadModes) {
      SCOPED_TRACE(std::string(c.Name) + " mode " + std::to_string(mode));
      TByteFile file;
      AssignFile(file, folder / "skip");
      Reset(file, mode);
      std::uint8_t b = 0;
      for (std::size_t i = 0; i < c.ReadFirst; ++i) Read(file, b);
      // Eof and Read after the skip show where it stopped: the byte that ended it must still be
      // there to read.
      EXPECT_EQ(c.Passed, SkipWhile(file, filler));
      if (c.Next < 0) {
        EXPECT_TRUE(Eof(file));
      } else {
        ASSERT_FALSE(Eof(file));
        Read(file, b);
        EXPECT_EQ(c.Next, b);
      }
      CloseFile(file);
    }
  }
}

TEST(TypedFile, RewriteCreatesOrEmptiesAndWritesEveryByte) {
  TempFolder folder;
  WriteBytes(folder / "old", "previous contents");
  // One name is free, the other holds 17 bytes; as only five are written, any left over from the
  // old contents would show.
  for (const std::string& name : {folder / "new", folder / "old"}) {
    TByteFile file;
    AssignFile(file, name);
    Rewrite(file);
    // 0x0D and 0x0A must arrive unchanged, without any line end translation.
    for (int value : {0x00, 0xFF, 0x0D, 0x0A, 0x53}) Write(file, static_cast<std::uint8_t>(value));
    CloseFile(file);
    // The length is given because the text begins with a NUL, at which a plain literal would end.
    EXPECT_EQ(ReadBytes(name), std::string("\x00\xFF\r\nS", 5)) << name;
  }
}

TEST(TypedFile, RewriteInAMissingFolderFails) {
  TempFolder folder;
  TByteFile file;
  AssignFile(file, folder / "nofolder/x.HPG");
  EXPECT_THROW(Rewrite(file), EInOutError);
  // The failed call must not have created the folder on its way.
  EXPECT_FALSE(fs::exists(folder / "nofolder"));
}

TEST(TypedFile, RewriteNewTakesOnlyAFreeName) {
  TempFolder folder;
  WriteBytes(folder / "taken.HPG", kContent);
  // The target does not exist, so a test for existence that follows links would call this name
  // free.
  fs::create_symlink(folder / "nowhere", folder / "dangling");
  const struct {
    const char* name;
    bool created;
  } cases[] = {
      {"taken.HPG", false},  // an existing file keeps its bytes
      {"dangling", false},   // a link, even to nothing, is a taken name
      {"free.HPG", true},
      {"caf\xE9.HPG", true},  // a name that is not UTF-8
  };
  for (const auto& c : cases) {
    TByteFile file;
    AssignFile(file, folder / c.name);
    // A taken name is an expected answer and returns false; other failures, such as the missing
    // folder below, raise.
    EXPECT_EQ(RewriteNew(file), c.created) << c.name;
    EXPECT_EQ(file.Descriptor >= 0, c.created) << c.name;
    if (c.created) {
      Write(file, 'x');
      CloseFile(file);
      EXPECT_EQ(ReadBytes(folder / c.name), "x") << c.name;
    }
  }
  EXPECT_EQ(ReadBytes(folder / "taken.HPG"), kContent);
  // Opening through the link would have created its target.
  EXPECT_FALSE(fs::exists(folder / "nowhere"));

  TByteFile file;
  AssignFile(file, folder / "nofolder/x.HPG");
  EXPECT_THROW(RewriteNew(file), EInOutError);
}

TEST(TypedFile, FileExistsAndDeleteFileTakeDosAndNativeNames) {
  TempFolder folder;
  fs::create_directories(folder / "drive_c/PLOTIX");
  // Names on c: are looked up under drive_c in this folder.
  setenv("PLOTIX_PREFIX", folder.Path().c_str(), 1);
  WriteBytes(folder / "drive_c/PLOTIX/A.HPG", kContent);
  WriteBytes(folder / "\xFF.HPG", kContent);
  // The name differs in case from PLOTIX/A.HPG on the disk, so it is found only by a search that
  // ignores case.
  EXPECT_TRUE(FileExists("c:\\plotix\\a.hpg"));
  EXPECT_TRUE(FileExists(folder / "\xFF.HPG"));
  EXPECT_FALSE(FileExists("c:\\plotix"));  // a folder
  EXPECT_FALSE(FileExists("c:\\plotix\\b.hpg"));
  EXPECT_FALSE(FileExists(""));
  // True means that this call removed the file; the repeated call below returns false and does not
  // raise.
  EXPECT_TRUE(DeleteFile("c:\\plotix\\a.hpg"));
  EXPECT_TRUE(DeleteFile(folder / "\xFF.HPG"));
  EXPECT_FALSE(fs::exists(folder / "drive_c/PLOTIX/A.HPG"));
  EXPECT_FALSE(fs::exists(folder / "\xFF.HPG"));
  EXPECT_FALSE(DeleteFile("c:\\plotix\\a.hpg"));  // already gone
  // The checks above do not end the test when they fail, so this line is still reached and later
  // tests do not see the prefix.
  unsetenv("PLOTIX_PREFIX");
}

struct MisuseCase {
  const char* title;
  // Receives a file that has a name but is not open, and must raise in its last call.
  std::function<void(TByteFile&)> step;
  int expectedCode;
};

class MisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(MisuseTest, Raises) {
  TempFolder folder;
  WriteBytes(folder / "f", "xyz");
  TByteFile file;
  AssignFile(file, folder / "f");
  try {
    GetParam().step(file);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, GetParam().expectedCode) << e.Message;
    EXPECT_NE(e.Message.find(folder / "f"), std::string::npos) << e.Message;
  }
  // Where the step opened the file and then misused it, the error leaves it open.
  if (file.Descriptor >= 0) CloseFile(file);
}

// 103 stands for a file that is not open, a second close included; 5 for a file opened in a mode
// that does not allow the operation.
const MisuseCase kMisuseCases[] = {
    {"read_unopened", [](TByteFile& f) { std::uint8_t b; Read(f, b); }, 103},
    {"eof_unopened", [](TByteFile& f) { Eof(f); }, 103},
    {"close_twice", [](TByteFile& f) { Reset(f); CloseFile(f); CloseFile(f); }, 103},
    {"write_read_only_opened", [](TByteFile& f) { Reset(f, fmOpenRead); Write(f, 1); }, 5},
    {"read_write_only_opened", [](TByteFile& f) { std::uint8_t b; Reset(f, fmOpenWrite); Read(f, b); }, 5},
};
INSTANTIATE_TEST_SUITE_P(Cases, MisuseTest, ::testing::ValuesIn(kMisuseCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(TypedFile, AFullDiskIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TByteFile file;
  AssignFile(file, "/dev/full");
  // Opening /dev/full works; on Linux it is writing to it that fails, with the error for no space
  // left.
  Rewrite(file);
  try {
    // The error must come from Write itself, so a written byte may not wait in a buffer until
    // CloseFile.
    Write(file, 'x');
    FAIL() << "writing to a full device did not raise";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
    EXPECT_EQ(e.Message, "Disk full: /dev/full");
  }
  // Outside the try block: closing after a failed write must not raise.
  CloseFile(file);
}

// --- DOS names through the prefix ------------------------------------------

class DosNameTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The folder is in capitals, while the spellings below vary case, slash direction and doubled
    // backslashes; all must lead to this one file.
    fs::create_directories(FFolder / "drive_c/PLOTIX");
    WriteBytes(FFolder / "drive_c/PLOTIX/2403051407.HPG", kContent);
    setenv("PLOTIX_PREFIX", FFolder.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("PLOTIX_PREFIX"); }
  TempFolder FFolder;
};

TEST_P(DosNameTest, OpensTheFileInThePrefix) {
  TByteFile file;
  AssignFile(file, GetParam());
  Reset(file);
  EXPECT_EQ(ReadAll(file), kContent);
  CloseFile(file);
}

INSTANTIATE_TEST_SUITE_P(Spellings, DosNameTest,
                         ::testing::Values("c:\\plotix\\2403051407.HPG", "C:\\PLOTIX\\2403051407.hpg",
                                           "c:/Plotix/2403051407.HPG", "c:\\plotix\\\\2403051407.HPG"));

// Uses the fixture without a parameter, so GetParam must not be called here.
TEST_F(DosNameTest, RewriteCreatesInTheExistingFolderAndErrorsKeepTheDosName) {
  TByteFile file;
  AssignFile(file, "c:\\plotix\\NEW.HPG");
  Rewrite(file);
  Write(file, 'x');
  CloseFile(file);
  // The folder is matched to the existing PLOTIX despite the lower case in the name, so no second
  // folder appears.
  EXPECT_EQ(ReadBytes(FFolder / "drive_c/PLOTIX/NEW.HPG"), "x");

  AssignFile(file, "c:\\plotix\\x.HPG");
  try {
    Reset(file);
    FAIL() << "opened a missing file";
  } catch (const EInOutError& e) {
    // The message gives the name as the caller wrote it, not the path in the prefix.
    EXPECT_EQ(e.Message, "File not found: c:\\plotix\\x.HPG");
  }
}

// --- StrToInt and Pos ----------------------------------------------------------

struct IntCase {
  const char* text;
  bool valid;
  // Not looked at when valid is false.
  std::int32_t value;
};

// The limits of 32 bits are accepted and one step beyond them is an error, not a wrapped value.
// One sign may lead; spaces, separators, hexadecimal and a sign without digits are refused.
const IntCase kIntCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"007", true, 7},
    {"+5", true, 5},
    {"-5", true, -5},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, INT32_MIN},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {" 5", false, 0},
    {"5 ", false, 0},
    {"1,5", false, 0},
    {"10.5", false, 0},
    {"0x10", false, 0},
    {"--5", false, 0},
    {"\xFF", false, 0},
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRaises) {
  const IntCase& c = GetParam();
  if (c.valid) {
    EXPECT_EQ(StrToInt(c.text), c.value);
  } else {
    try {
      StrToInt(c.text);
      FAIL() << "'" << c.text << "' converted";
    } catch (const EConvertError& e) {
      // The text is quoted unchanged, so " 5" keeps its space in the message.
      EXPECT_EQ(e.Message, std::string("'") + c.text + "' is not a valid integer value");
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest, ::testing::ValuesIn(kIntCases));

// In "10,20,30" the first comma is the third byte, so the result is 3; 0 means not found. The
// search goes by length and by single bytes: it passes over a NUL and finds 0x83 even though it
// begins a two-byte character.
TEST(Pos, FindsTheFirstOccurrenceCountingFromOne) {
  const struct {
    char byte;
    AnsiString text;
    int expected;
  } cases[] = {
      {',', "10,20,30", 3}, {',', "10", 0},        {',', "", 0},       {',', ",", 1},
      {'\x03', "AB\x03", 3}, {'\0', AnsiString("a\0b", 3), 2}, {'\x83', "\x83\x66", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Pos(c.byte, c.text), c.expected) << c.text;
}

// --- Dates ---------------------------------------------------------------------

TEST(FormatDateTime, Patterns) {
  // 5 March 2024, 14:07:09.045: the single-digit parts show which patterns pad with zeros. Thus
  // "h:n:s.zzz" gives 14:7:9.045, and quoted letters are copied, not replaced.
  const TDateTime when = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"yymmddhhnn", "2403051407"},
      {"yyyy/mm/dd hh:nn:ss", "2024/03/05 14:07:09"},
      {"hh:mm", "14:07"},  // m after h is the minute
      {"d.m.yy", "5.3.24"},
      {"h:n:s.zzz", "14:7:9.045"},
      {"'yy' yy", "yy 24"},
      {"\"hh\"hh", "hh14"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, when), c.expected) << c.pattern;
}

// Covers the leap day, the turn of the year and two-digit years, where 2100 gives 00. The last
// case lies 1e-9 day, about 86 microseconds, before 14:07:00 and must be rounded to it; cutting
// off would print 14:06:59.
TEST(FormatDateTime, EdgesOfDaysAndYears) {
  const struct {
    TDateTime when;
    const char* expected;
  } cases[] = {
      {EncodeDateTime(2000, 1, 1, 0, 0, 0), "000101 00:00:00"},
      {EncodeDateTime(1999, 12, 31, 23, 59, 59), "991231 23:59:59"},
      {EncodeDateTime(2024, 2, 29, 12, 0, 0), "240229 12:00:00"},
      {EncodeDateTime(2100, 3, 1, 9, 5, 0), "000301 09:05:00"},
      {EncodeDateTime(1899, 12, 30, 0, 0, 0), "991230 00:00:00"},
      // Just under a minute, the way a clock reading in floating point may land.
      {EncodeDateTime(2024, 3, 5, 14, 7, 0) - 1e-9, "240305 14:07:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime("yymmdd hh:nn:ss", c.when), c.expected);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  // The number counts days from 30 December 1899 with the time as a fraction: 1 January 1900 is
  // day 2, and noon adds 0.5.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
}

TEST(Now, IsTheLocalTime) {
  const time_t seconds = time(nullptr);
  tm local{};
  localtime_r(&seconds, &local);
  char expected[16];
  strftime(expected, sizeof expected, "%y%m%d%H%M", &local);
  const AnsiString got = FormatDateTime("yymmddhhnn", Now());
  // The minute may turn between the two readings.
  if (got != expected) {
    // Read after Now, so if the minute turned in between, this later reading matches.
    const time_t later = time(nullptr);
    localtime_r(&later, &local);
    strftime(expected, sizeof expected, "%y%m%d%H%M", &local);
  }
  EXPECT_EQ(got, expected);
}

// --- The instrument's text: code page 932 -------------------------------------

TEST(Sjis, DecodesTheInstrumentsText) {
  const struct {
    const char* sjis;
    const char* utf8;
  } cases[] = {
      {"\x83\x66\x81\x5B\x83\x5E\x95\x5C\x8E\xA6", "データ表示"},   // kanji and katakana
      {"\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "ＭＳ Ｐゴシック"},
      {"c:\\plotix\\", "c:\\plotix\\"},
      {"\xB1\xB2", "ｱｲ"},  // half-width katakana, single bytes
      {"\x83\x5C", "ソ"},   // a trail byte that is a backslash in ASCII
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
}

TEST(Sjis, BadBytesBecomeReplacementCharacters) {
  const struct {
    // Not a char pointer as in the test above, because one case holds a NUL that would end the
    // text.
    AnsiString sjis;
    std::string utf8;
  } cases[] = {
      {"A\x81", "A\xEF\xBF\xBD"},              // lead byte at the end
      {"\x81" " ", "\xEF\xBF\xBD" " "},        // lead byte before a byte that cannot follow it
      {"\xFF" "B", "\xEF\xBF\xBD" "B"},        // never a character
      {AnsiString("a\0b", 3), std::string("a\0b", 3)},  // NUL is a character
  };
  // EF BF BD is the replacement character U+FFFD in UTF-8. A lead byte that lacks a proper partner
  // is replaced alone and the next byte is decoded for itself, so 0x81 and a space give U+FFFD and
  // a space.
  for (const auto& c : cases) EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8);
  // Arbitrary bytes never break the conversion.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Doubling the text also puts a byte after 0xFF, which would otherwise be the last. Only the
  // fact that something comes back is checked.
  EXPECT_FALSE(SjisToUtf8(all + all).empty());
}

// ---- Names quoted for a terminal ---------------------------------------------

TEST(ShellQuoted, QuotesOnlyWhatNeedsItAndTheShellGivesTheNameBack) {
  // One control character or invalid byte puts the whole name into bash's $'...' form, where
  // quotes and backslashes are escaped as well. Valid characters beside it stay readable, as in
  // the name with a line feed between them. C2 85 is valid UTF-8 but encodes a control character,
  // so it is escaped too.
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"日本語/plot.HPG", "日本語/plot.HPG"},
      {"it's here", "it's here"},  // printable: as it stands
      {"a\nb", "$'a\\nb'"},
      {"tab\there\r", "$'tab\\there\\r'"},
      {"\xff\xfe.HPG", "$'\\xFF\\xFE.HPG'"},
      {"quote'\nback\\slash", "$'quote\\'\\nback\\\\slash'"},
      {"日本\n語", "$'日本\\n語'"},
      {"\x1b[31mred", "$'\\E[31mred'"},
      {"c1\xc2\x85", "$'c1\\xC2\\x85'"},
      {"\xe3\x81", "$'\\xE3\\x81'"},  // a character cut short
  };
  for (const auto& [name, quoted] : cases) {
    EXPECT_EQ(ShellQuoted(name), quoted) << name;
    // Names left as they are do not go through bash: the single quote in "it's here" would open a
    // quotation there.
    if (quoted == name) continue;
    // bash reads the quoted name back as the name.
    const fs::path script =
        fs::temp_directory_path() / ("plotix-quote-" + std::to_string(::getpid()) + ".sh");
    // Goes through a file because popen starts sh, which may not know $'...' and would need a
    // second layer of quoting. printf %s adds no line end, so the output can be compared exactly.
    std::ofstream(script) << "printf %s " << quoted;
    std::string back;
    if (FILE* pipe = ::popen(("bash " + script.string()).c_str(), "r")) {
      char buffer[256];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) back.append(buffer, n);
      ::pclose(pipe);
    }
    fs::remove(script);
    // If bash did not start, nothing was read back and this check fails.
    EXPECT_EQ(back, name) << quoted;
  }
}

}  // namespace
