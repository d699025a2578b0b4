// The line settings: their file in the prefix (round trip, missing, damaged,
// a save that fails half-way), the values' checks and the derived waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "settings/line_settings.h"
#include "settings/settings_texts.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary, so that carriage returns and NUL bytes reach the comparisons as they are on
// disk. A file that cannot be opened gives an empty string, not a failure.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes can be read by
// the very next call. Whatever the file held before is cut off first.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test a fresh folder and points PLOTIX_PREFIX at it, so that LoadLineSettings and
// SaveLineSettings, called without a path, work on File() and not on the settings of whoever runs
// the tests. A test starts with no file there and makes its own.
class LineSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plotix-settings-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer.
    folder_ = mkdtemp(pattern.data());
    setenv("PLOTIX_PREFIX", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PLOTIX_PREFIX");
    fs::remove_all(folder_);
  }
  fs::path File() const { return folder_ / "plotix-disp.ini"; }
  fs::path folder_;
};

// Differs from the defaults in each of the eight fields set here, so that a field lost while
// saving or loading shows as an inequality and cannot hide behind a default of the same value. The
// fields of the capture and the display keep their defaults.
TLineSettings Unusual() {
  TLineSettings s;
  s.Port = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0";
  s.BitRate = 9600;
  s.CharSize = 7;
  s.Parity = cpbEven;
  s.StopBits = csb1p5;
  s.FlowCtrl = cfcRtsCts;
  s.FirstByteWaitMs = 60000;
  s.SilenceMs = 1500;
  return s;
}

TEST_F(LineSettingsFile, LivesInThePrefix) { EXPECT_EQ(LineSettingsPath(), File().string()); }

// A missing file is no fault: Problem stays empty and the defaults apply. The values are spelled
// out here, because the other tests compare with TLineSettings() and would not notice a changed
// default.
TEST_F(LineSettingsFile, MissingFileGivesTodaysValuesWithoutAReport) {
  const TLineSettingsLoad load = LoadLineSettings();
  EXPECT_EQ(load.Problem, "");
  EXPECT_EQ(load.Settings.Port, "COM1");
  EXPECT_EQ(load.Settings.BitRate, 38400);
  EXPECT_EQ(load.Settings.CharSize, 8);
  EXPECT_EQ(load.Settings.Parity, cpbNone);
  EXPECT_EQ(load.Settings.StopBits, csb1);
  EXPECT_EQ(load.Settings.FlowCtrl, cfcNone);
  EXPECT_EQ(load.Settings.FirstByteWaitMs, 33000);
  EXPECT_EQ(load.Settings.SilenceMs, 3000);
  // 33000 ms of waiting in reads of 3000 ms each makes 11 reads.
  EXPECT_EQ(ReadsForFirstByte(load.Settings), 11);
  EXPECT_FALSE(fs::exists(File()));  // reading makes no file
}

TEST_F(LineSettingsFile, RoundTripKeepsEveryValue) {
  // The second save meets the file that the first one left, so this also covers rewriting existing
  // lines, not just writing a new file.
  for (const TLineSettings& settings : {TLineSettings(), Unusual()}) {
    SaveLineSettings(settings);
    const TLineSettingsLoad load = LoadLineSettings();
    EXPECT_EQ(load.Problem, "");
    EXPECT_EQ(load.Settings, settings) << ReadBytes(File());
  }
  // Each of the six flow controls, three parities and stop bits by name.
  for (int flow = cfcRtsCts; flow <= cfcNone; ++flow) {
    TLineSettings settings;
    settings.FlowCtrl = static_cast<TCommFlowCtrls>(flow);
    // Over six flow controls in a row the remainder of 3 takes each of 0, 1 and 2 twice, so each
    // parity and each kind of stop bits is saved at least once without trying all 54 combinations.
    settings.Parity = static_cast<TCommParityBits>(flow % 3);
    settings.StopBits = static_cast<TCommStopBits>(flow % 3);
    SaveLineSettings(settings);
    EXPECT_EQ(LoadLineSettings().Settings, settings) << ReadBytes(File());
  }
}

TEST_F(LineSettingsFile, SavedFileIsPlainIniWithNothingLeftBeside) {
  SaveLineSettings(Unusual());
  const std::string text = ReadBytes(File());
  // Searched as one block, which fixes the order of the keys and their spelling as well as the
  // values: 1.5 for csb1p5, names for the parity and the flow control.
  EXPECT_NE(text.find("[Line]\nPort=/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0\nBitRate=9600\n"
                      "DataBits=7\nParity=Even\nStopBits=1.5\nFlowControl=RtsCts\nFirstByteWait=60000\n"
                      "Silence=1500\n"),
            std::string::npos)
      << text;
  // One entry in the folder means the settings file alone: a temporary file left by the save would
  // make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(LineSettingsFile, HandWrittenFileReadsWithCaseBlanksCommentsAndOtherSections) {
  // Port=COM9 stands under a foreign section and must not count, and FutureKey is passed over
  // without a report. Section and key names match in any case, and the blanks around "com3" and
  // the carriage returns are dropped.
  WriteBytes(File(),
             "; mine\r\n[Other]\r\nPort=COM9\r\n\r\n[LINE]\r\n  port = com3 \r\nbitrate=1200\r\n"
             "PARITY=odd\r\nflowcontrol=xonxoff\r\nFutureKey=1\r\n");
  const TLineSettingsLoad load = LoadLineSettings();
  EXPECT_EQ(load.Problem, "");
  TLineSettings expected;
  // The port was written as "com3": a COM name is read into capitals.
  expected.Port = "COM3";
  expected.BitRate = 1200;
  expected.Parity = cpbOdd;
  expected.FlowCtrl = cfcXonXoff;
  EXPECT_EQ(load.Settings, expected);
}

// One damaged file and the report it must cause. The text is a std::string and not a pointer,
// because two of the cases hold NUL bytes.
struct DamageCase {
  // Also becomes the end of the test's name, where googletest takes only letters, digits and
  // underscores, and no name twice.
  const char* name;
  std::string text;
  std::string where;  // what the report must contain besides the file's name
};

// googletest finds this by the argument's type when it prints a parameter; without it the listing
// would show the struct as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public LineSettingsFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFile, IsReportedWithNameAndFaultAndTheDefaultsAreUsed) {
  WriteBytes(File(), GetParam().text);
  const TLineSettingsLoad load = LoadLineSettings();
  EXPECT_EQ(load.Settings, TLineSettings());  // none of the good lines before the fault
  EXPECT_NE(load.Problem.find(File().string()), std::string::npos) << load.Problem;
  EXPECT_NE(load.Problem.find(GetParam().where), std::string::npos) << load.Problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamageCase{"BitRateNotANumber", "[Line]\nPort=COM2\nBitRate=fast\n",
                   "3 行目: 通信速度は 1 から 4000000 までの整数です: \"fast\""},
        DamageCase{"BitRateZero", "[Line]\nBitRate=0\n", "2 行目: 通信速度"},
        DamageCase{"BitRateTooHigh", "[Line]\nBitRate=4000001\n", "2 行目: 通信速度"},
        DamageCase{"SixDataBits", "[Line]\nDataBits=6\n",
                   "2 行目: データビットは 7 か 8 です: \"6\""},
        DamageCase{"UnknownParity", "[Line]\nParity=Mark\n", "2 行目: パリティ"},
        DamageCase{"UnknownStopBits", "[Line]\nStopBits=3\n", "2 行目: ストップビット"},
        DamageCase{"UnknownFlowControl", "[Line]\nFlowControl=Maybe\n", "2 行目: フロー制御"},
        DamageCase{"PortNeitherComNorPath", "[Line]\nPort=ttyUSB0\n", "2 行目: ポートは"},
        DamageCase{"PortComZero", "[Line]\nPort=COM0\n", "2 行目: ポートは"},
        DamageCase{"PortCom257", "[Line]\nPort=COM257\n", "2 行目: ポートは"},
        DamageCase{"PortWithANulByte", std::string("[Line]\nPort=/dev/tty\0S0\n", 23),
                   "2 行目: ポートは"},
        DamageCase{"WaitTooShort", "[Line]\nSilence=99\n", "2 行目: 待ち時間"},
        DamageCase{"WaitNegative", "[Line]\nFirstByteWait=-1\n", "2 行目: 待ち時間"},
        DamageCase{"KeyTwice", "[Line]\nBitRate=9600\nbitrate=1200\n",
                   "3 行目: bitrate が二度あります"},
        DamageCase{"LineWithoutEquals", "[Line]\nBitRate 9600\n",
                   "2 行目: \"キー=値\" の形ではありません"},
        DamageCase{"UnknownAdapter", "[Capture]\nAdapter=ni-gpib\n",
                   "2 行目: The adapter is none or prologix: \"ni-gpib\""},
        DamageCase{"GpibAddress31", "[Capture]\nGpibAddress=31\n", "2 行目: The GPIB address"},
        DamageCase{"GpibAddressNegative", "[Capture]\nGpibAddress=-1\n",
                   "2 行目: The GPIB address"},
        DamageCase{"ListenOnlyYes", "[Capture]\nListenOnly=yes\n", "2 行目: true か false"},
        DamageCase{"BinaryGarbage", std::string("\x00\x01\xff\xfe garbage", 13), "1 行目:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineSettingsFile, UnreadableFileIsReportedAndTheDefaultsAreUsed) {
  // The path exists, so this must not pass for a missing file, which would load without a report.
  fs::create_directory(File());  // a folder where the file should be
  const TLineSettingsLoad load = LoadLineSettings();
  EXPECT_EQ(load.Settings, TLineSettings());
  EXPECT_NE(load.Problem.find(File().string()), std::string::npos) << load.Problem;
  EXPECT_NE(load.Problem.find("Is a directory"), std::string::npos) << load.Problem;
}

// A save that the disk cuts short (a file size limit plays the full disk, in
// a child process so that nothing else meets the limit) leaves the old file
// whole and no temporary file behind, and says so.
TEST_F(LineSettingsFile, InterruptedSaveLeavesTheOldFileWhole) {
  // The parent writes the good file before the fork, so the limit set in the child cannot touch
  // it; its bytes are what the end of the test compares with.
  SaveLineSettings(Unusual());
  const std::string before = ReadBytes(File());
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ kills the process that writes past the limit. Ignored, it lets the write
    // fail with EFBIG, "File too large", which the save can then report as it would any other
    // error of the disk.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes are fewer than the eight line settings need, so the write fails part of the way
    // through and not at its start.
    rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SaveLineSettings(TLineSettings());
    } catch (const EInOutError& error) {
      const bool named = error.Message.find(File().string()) != std::string::npos &&
                         error.Message.find("File too large") != std::string::npos;
      // _exit leaves at once, without returning into googletest: otherwise the child would run
      // TearDown, which removes the folder the parent still needs, and go on with the remaining
      // tests.
      _exit(named ? 0 : 2);
    }
    _exit(1);  // the save claimed success
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit status means something only if the child left by _exit; a child killed by a signal
  // has to fail here first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not fail; 2: its message names no file or reason";
  EXPECT_EQ(ReadBytes(File()), before);
  EXPECT_EQ(LoadLineSettings().Settings, Unusual());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(LineSettingsFile, SaveIntoAMissingFolderRaisesWithTheName) {
  // The folder "gone" is never made: a save does not create the folders on the way to its file, it
  // raises EInOutError with the full path.
  const fs::path elsewhere = folder_ / "gone" / "plotix-disp.ini";
  try {
    SaveLineSettings(Unusual(), elsewhere.string());
    FAIL() << "saved into a folder that does not exist";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.Message.find(elsewhere.string()), std::string::npos) << error.Message;
  }
}

// ---- What a save keeps, and what is read at all ----------------------------------

TEST_F(LineSettingsFile, SaveKeepsEveryLineItDoesNotOwn) {
  // The expected text is the whole file, so a line moved, dropped or respelled fails as surely as
  // a wrong value.
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // the file after saving Unusual()
  };
  // The UTF-8 byte-order mark: it has to stay at the very start of the file and must not keep the
  // first line from being understood.
  const std::string bom = "\xEF\xBB\xBF";
  // The eight keys of [Line] in the order the save adds them when a file has none; a file that has
  // some gets only the others, in this same order.
  const std::string ours =
      "Port=/dev/serial/by-id/"
      "usb-FTDI_FT232R_A1B2-if00-port0\nBitRate=9600\nDataBits=7\nParity=Even\n"
      "StopBits=1.5\nFlowControl=RtsCts\nFirstByteWait=60000\nSilence=1500\n";
  // A key the file has is rewritten where it stands, and one whose value already agrees is left as
  // spelled ("parity = even"). Keys the section lacks go behind its last key line, before the next
  // section, and a last line without an end is given one first. Of a key given twice the first is
  // rewritten and the second dropped: BitRate=0 and BitRate=1200 become a single BitRate=9600. A
  // line that is no pair stays, after the added keys.
  const Case cases[] = {
      {"comments, unknown keys and other sections",
       "; my port\n[Print]\nCopies=1\n\n[LINE]\n; the rate the instrument wants\n  bitrate = 1200 "
       "\nFutureKey=x\n"
       "[Other]\nPort=COM9\n",
       "; my port\n[Print]\nCopies=1\n\n[LINE]\n; the rate the instrument "
       "wants\nBitRate=9600\nFutureKey=x\n"
       "Port=/dev/serial/by-id/"
       "usb-FTDI_FT232R_A1B2-if00-port0\nDataBits=7\nParity=Even\nStopBits=1.5\n"
       "FlowControl=RtsCts\nFirstByteWait=60000\nSilence=1500\n[Other]\nPort=COM9\n"},
      {"a byte-order mark and CRLF", bom + "; mine\r\n[Line]\r\nPort=COM3\r\nUnknown=1\r\n",
       bom + "; "
             "mine\r\n[Line]\r\nPort=/dev/serial/by-id/"
             "usb-FTDI_FT232R_A1B2-if00-port0\r\nUnknown=1\r\n"
             "BitRate=9600\r\nDataBits=7\r\nParity=Even\r\nStopBits=1.5\r\nFlowControl=RtsCts\r\n"
             "FirstByteWait=60000\r\nSilence=1500\r\n"},
      {"no section of ours", "[Other]\nKey=1", "[Other]\nKey=1\n[Line]\n" + ours},
      {"a value written another way stays as written", "[Line]\nparity = even\nSilence=1500\n",
       "[Line]\nparity = "
       "even\nSilence=1500\nPort=/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0\n"
       "BitRate=9600\nDataBits=7\nStopBits=1.5\nFlowControl=RtsCts\nFirstByteWait=60000\n"},
      {"a damaged value and a key given twice", "[Line]\nBitRate=0\nBitRate=1200\nnot a pair\n",
       "[Line]\nBitRate=9600\nPort=/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0\n"
       "DataBits=7\nParity=Even\nStopBits=1.5\nFlowControl=RtsCts\nFirstByteWait=60000\nSilence="
       "1500\n"
       "not a pair\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(File(), c.before);
    SaveLineSettings(Unusual());
    // None of the files has the capture's and the display's sections: they
    // are added at the end, in the file's own line ends.
    const std::string eol = c.before.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // The defaults of both sections. The adapter's three keys are absent because Unusual() names
    // no adapter.
    const std::string added = "[Capture]" + eol + "ShowAfterCapture=false" + eol +
                              "AnswerQueries=true" + eol + "[Display]" + eol + "Fit=false" + eol +
                              "Dialect=plotix" + eol;
    EXPECT_EQ(ReadBytes(File()), c.after + added);
    const TLineSettingsLoad load = LoadLineSettings();
    // The damaged case still holds "not a pair" after the save, so loading it reports a problem
    // again and Settings falls back to the defaults. Read is checked for all cases, since it takes
    // the good lines even then.
    if (std::string(c.name).find("damaged") == std::string::npos) {
      EXPECT_EQ(load.Problem, "");
      EXPECT_EQ(load.Settings, Unusual());
    }
    EXPECT_EQ(load.Read, Unusual());
  }
}

// The adapter's keys stay out of the file of a plain serial line; once an
// adapter is chosen they are written, and a line the file has is kept up.
TEST_F(LineSettingsFile, TheAdapterKeysAreWrittenOnceAnAdapterIsChosen) {
  struct Case {
    const char* name;
    std::string before;  // "" for no file
    TLineSettings settings;
    bool written;
  };
  TLineSettings prologix;
  prologix.Adapter = gaPrologix;
  // Address 0 is valid and differs from the default of 5, so a save or load that took zero for
  // "not set" would be caught.
  prologix.GpibAddress = 0;
  prologix.ListenOnly = true;
  TLineSettings backToNone;  // the user went back to a serial line
  const Case cases[] = {
      {"a new file of a serial line", "", TLineSettings(), false},
      {"a new file with an adapter", "", prologix, true},
      {"a file without them, adapter chosen", "[Capture]\nAnswerQueries=false\n", prologix, true},
      {"a file without them, serial line", "[Capture]\nAnswerQueries=false\n", backToNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a file, so that adapter lines written by the case before cannot
    // make a later one pass; removing a file that is not there does no harm.
    fs::remove(File());
    if (!c.before.empty()) WriteBytes(File(), c.before);
    SaveLineSettings(c.settings);
    const std::string text = ReadBytes(File());
    const std::string keys = "Adapter=prologix\nGpibAddress=0\nListenOnly=true\n";
    EXPECT_EQ(text.find(keys) != std::string::npos, c.written) << text;
    // None of the keys may slip in alone, which the search for the three lines together would
    // miss.
    if (!c.written) {
      EXPECT_EQ(text.find("Adapter"), std::string::npos) << text;
    }
    const TLineSettingsLoad load = LoadLineSettings();
    EXPECT_EQ(load.Problem, "");
    EXPECT_EQ(load.Settings.Adapter, c.settings.Adapter);
    EXPECT_EQ(load.Settings.GpibAddress, c.settings.GpibAddress);
    EXPECT_EQ(load.Settings.ListenOnly, c.settings.ListenOnly);
  }
  // Back to a serial line: the lines stay and say so.
  SaveLineSettings(prologix);
  // The file has the three lines now, so they must be rewritten even for a serial line: left
  // alone, Adapter=prologix would come back at the next load.
  SaveLineSettings(backToNone);
  EXPECT_NE(ReadBytes(File()).find("Adapter=none\nGpibAddress=5\nListenOnly=false\n"),
            std::string::npos)
      << ReadBytes(File());
  EXPECT_EQ(LoadLineSettings().Settings, backToNone);
}

TEST_F(LineSettingsFile, ADamagedFileStillGivesTheDialogItsGoodLines) {
  WriteBytes(File(), "\xEF\xBB\xBF[Line]\r\nPort=/dev/ttyUSB1\r\nBitRate=0\r\nParity=odd\r\n");
  const TLineSettingsLoad load = LoadLineSettings();
  EXPECT_NE(load.Problem.find("3 行目: 通信速度"), std::string::npos) << load.Problem;
  // Unreadable is for a file whose text could not be had at all. This one was read and has a fault
  // in it, which only sets Problem.
  EXPECT_FALSE(load.Unreadable);
  EXPECT_EQ(load.Settings, TLineSettings());  // the capture keeps the defaults
  // Read keeps the default for the faulty rate and takes the two good lines, whereas Settings is
  // all or nothing.
  TLineSettings read;
  read.Port = "/dev/ttyUSB1";
  read.Parity = cpbOdd;
  EXPECT_EQ(load.Read, read);
}

TEST_F(LineSettingsFile, OnlyARegularFileOfAtMostAMebibyteIsRead) {
  struct Case {
    const char* name;
    // Puts the unsuitable thing at the path it is given, so that one loop can treat pipes,
    // devices, folders and files alike.
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO without a writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "Not a regular file (a pipe)"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "Not a regular file (a character device)"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a file over the cap",
       [](const fs::path& p) {
         // The header's 7 bytes come on top of a full cap of semicolons, so the file is 7 bytes
         // too long.
         WriteBytes(p, "[Line]\n" + std::string(MaxLineSettingsFileSize, ';'));
       },
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(File());
    // Opening a pipe that has no writer would normally block, and /dev/zero has no end, so a load
    // that did not look at the kind of file first could hang the test here.
    const TLineSettingsLoad load = LoadLineSettings();
    EXPECT_TRUE(load.Unreadable);
    EXPECT_EQ(load.Settings, TLineSettings());
    EXPECT_EQ(load.Read, TLineSettings());
    EXPECT_NE(load.Problem.find(File().string()), std::string::npos) << load.Problem;
    EXPECT_NE(load.Problem.find(c.reason), std::string::npos) << load.Problem;
    // Never written into or over without the user's word; a FIFO or a
    // device never at all.
    EXPECT_THROW(SaveLineSettings(Unusual()), EInOutError);
    // The third argument, true, is the permission to replace an unreadable file. It helps only for
    // a regular file, so the one over the cap is left out of this check.
    if (std::string(c.name) != "a file over the cap") {
      EXPECT_THROW(SaveLineSettings(Unusual(), File().string(), true), EInOutError);
    }
    // Removes a link itself and not what it points to, so /dev/zero is left alone; the folder goes
    // by the same call.
    fs::remove_all(File());
  }
  // Exactly the cap is read.
  WriteBytes(File(), "[Line]\nBitRate=1200\n" + std::string(MaxLineSettingsFileSize - 20, ';'));
  // "[Line]" and "BitRate=1200" with their line ends take 7 + 13 = 20 bytes, and the filling
  // brings the file to exactly the cap. A rate of 1200 instead of the default 38400 proves that it
  // was read.
  EXPECT_EQ(LoadLineSettings().Settings.BitRate, 1200);
}

TEST_F(LineSettingsFile, AnUnreadableFileIsReplacedOnlyWhenAsked) {
  if (geteuid() == 0) {
    // Root reads any file: a file over the cap is the unreadable one.
    WriteBytes(File(), std::string(MaxLineSettingsFileSize + 1, ';'));
  } else {
    WriteBytes(File(), "[Line]\nBitRate=1200\n");
    // Taking away all permissions makes the file unreadable for an ordinary user, though it still
    // exists and its folder can be written.
    fs::permissions(File(), fs::perms::none);
  }
  EXPECT_TRUE(LoadLineSettings().Unreadable);
  try {
    SaveLineSettings(Unusual());
    FAIL() << "replaced a file it could not read";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.Message.find(File().string()), std::string::npos) << error.Message;
  }
  // The same save with permission to replace. The old lines cannot be merged, as they could not be
  // read.
  SaveLineSettings(Unusual(), File().string(), true);
  // A save keeps the mode of the file it replaces, and with no permissions at all the new file
  // could not be loaded below.
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(LoadLineSettings().Settings, Unusual());
}

// Repeats a whole string, which the constructor of std::string does only for a single char; "あ" is
// three bytes in UTF-8.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Valid UTF-8 throughout: a quote is never cut inside a character.
bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    // The length of the character, told from the high bits of its first byte: 0xE3, the first byte
    // of "あ", shifted right by 4 gives 14, so three bytes. A byte that cannot begin a character
    // gives 0 and fails the text.
    const int length = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
    // Also catches a text that ends in the middle of a character, which is what a careless cut
    // leaves behind.
    if (length == 0 || i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST_F(LineSettingsFile, ALongBadLineIsQuotedOnlyInPart) {
  // Each line is bad in its own way: no equals sign, a port that is neither COM nor a path, a
  // number too large for any integer type, and a name of three-byte characters, where a cut at a
  // fixed byte could fall inside one.
  for (const std::string& line : {"[Line]\n" + std::string(100000, 'x') + "\n",
                                  "[Line]\nPort=" + std::string(100000, 'p') + "\n",
                                  "[Line]\nBitRate=" + std::string(50000, '9') + "\n",
                                  "[Line]\nParity=" + Repeated("あ", 30000) + "\n"}) {
    WriteBytes(File(), line);
    const TLineSettingsLoad load = LoadLineSettings();
    EXPECT_NE(load.Problem.find("2 行目"), std::string::npos) << load.Problem.substr(0, 300);
    // The path's length depends on the machine's temporary folder, so the bound of 400 bytes is
    // for the rest of the report.
    EXPECT_LT(load.Problem.size(), File().string().size() + 400) << load.Problem.substr(0, 300);
    EXPECT_NE(load.Problem.find("…"), std::string::npos) << load.Problem.substr(0, 300);
    EXPECT_TRUE(ValidUtf8(load.Problem)) << load.Problem.substr(0, 300);
  }
}

TEST_F(LineSettingsFile, SaveFollowsALinkAndKeepsTheMode) {
  const fs::path real = folder_ / "kept" / "settings.ini";
  fs::create_directory(real.parent_path());
  WriteBytes(real, "; mine\n[Line]\nBitRate=1200\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // The link's target is relative and is looked up from the folder of the link, not from the
  // working directory, so the save has to resolve it the same way.
  fs::create_symlink("kept/settings.ini", File());
  SaveLineSettings(Unusual());
  // Putting a new file in place under the link's own name would turn the link into a plain file
  // and leave the real one as it was.
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // "; mine" and "[Line]" with their line ends are 7 bytes each: the 14 bytes that must survive in
  // the real file.
  EXPECT_EQ(ReadBytes(real).substr(0, 14), "; mine\n[Line]\n");
  EXPECT_EQ(LoadLineSettings().Settings, Unusual());
}

// ---- The values and the waits ----------------------------------------------

TEST(LineSettingsValues, ComPortNumbers) {
  // 0 stands for "not a COM port". The number runs from 1 to 256 in plain digits: a leading zero,
  // a sign, a blank or anything after the digits is refused. The device prefix of Windows may
  // stand before the name, but does not make COM0 valid.
  const std::pair<const char*, int> cases[] = {
      {"COM1", 1},  {"com12", 12},        {"COM256", 256},     {"COM257", 0}, {"COM0", 0},
      {"COM01", 0}, {"COM", 0},           {"/dev/ttyUSB0", 0}, {"COM1x", 0},  {"LPT1", 0},
      {"Com7", 7},  {"\\\\.\\COM12", 12}, {"\\\\.\\COM0", 0},  {" COM1", 0},  {"COM1 ", 0},
      {"COM+1", 0}, {"COM1000", 0},       {"COMM1", 0}};
  for (const auto& [text, number] : cases) EXPECT_EQ(ComPortNumber(text), number) << text;
}

TEST(LineSettingsValues, FirstByteWaitInReadsOfTheSilence) {
  struct Case {
    int firstMs, silenceMs, reads;
  };
  // The division rounds up, so that the reads never wait less than was asked: 33001 / 3000 is just
  // over 11 and gives 12, 32999 / 3000 is just under and gives 11. A first wait shorter than the
  // silence, 100 against 3000, still takes one read.
  const Case cases[] = {{33000, 3000, 11}, {33001, 3000, 12}, {32999, 3000, 11}, {3000, 3000, 1},
                        {100, 3000, 1},    {60000, 1500, 40}, {3600000, 100, 36000}};
  for (const Case& c : cases) {
    TLineSettings s;
    s.FirstByteWaitMs = c.firstMs;
    s.SilenceMs = c.silenceMs;
    EXPECT_EQ(ReadsForFirstByte(s), c.reads) << c.firstMs << "/" << c.silenceMs;
  }
}

TEST(LineSettingsValues, TheAdapterSettingsOfTheCommandLine) {
  struct Case {
    const char* key;
    const char* value;
    bool good;
  };
  // The same checks as for the file: names in any case, the address from 0 to 30 with nothing
  // after the digits and not empty, and only true or false for a switch.
  const Case cases[] = {
      {"Adapter", "prologix", true}, {"Adapter", "NONE", true},   {"Adapter", "ar488", false},
      {"GpibAddress", "0", true},    {"GpibAddress", "30", true}, {"GpibAddress", "31", false},
      {"GpibAddress", "5x", false},  {"GpibAddress", "", false},  {"ListenOnly", "true", true},
      {"ListenOnly", "1", false},
  };
  for (const Case& c : cases) {
    TLineOverrides overrides;
    AnsiString error;
    EXPECT_EQ(SetLineOverride(overrides, c.key, c.value, error), c.good) << c.key << "=" << c.value;
    // A message is there exactly when the value was refused, so a caller can show it without
    // asking further.
    EXPECT_EQ(error.empty(), c.good) << error;
  }
  TLineOverrides overrides;
  AnsiString error;
  ASSERT_TRUE(SetLineOverride(overrides, "Adapter", "prologix", error));
  ASSERT_TRUE(SetLineOverride(overrides, "GpibAddress", "7", error));
  ASSERT_TRUE(SetLineOverride(overrides, "ListenOnly", "true", error));
  TLineSettings settings;
  // Setting an override only collects it; the settings change here, in one go.
  overrides.ApplyTo(settings);
  EXPECT_EQ(settings.Adapter, gaPrologix);
  EXPECT_EQ(settings.GpibAddress, 7);
  EXPECT_TRUE(settings.ListenOnly);
  const TSettingKey* key = FindSettingKey("capture", "gpibaddress");
  // Stops the test before a null pointer is followed, should the key not be found. The names are
  // given in small letters to show that section and key match in any case.
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->Option, "gpib-address");
  EXPECT_STREQ(FindSettingKey("Capture", "Adapter")->Option, "adapter");
  EXPECT_STREQ(FindSettingKey("Capture", "ListenOnly")->Option, "listen-only");
}

TEST(LineSettingsValues, OverridesReplaceOnlyWhatTheyGive) {
  TLineOverrides overrides;
  AnsiString error;
  ASSERT_TRUE(SetLineOverride(overrides, "Port", "/dev/ttyUSB0", error)) << error;
  ASSERT_TRUE(SetLineOverride(overrides, "bitrate", "9600", error)) << error;
  // A refused value leaves the one given before in force: the rate is still 9600 when the
  // overrides are applied below.
  EXPECT_FALSE(SetLineOverride(overrides, "BitRate", "0", error));
  // The same words as the file's report, without the line number, which a command line does not
  // have.
  EXPECT_EQ(error, "通信速度は 1 から 4000000 までの整数です: \"0\"");
  EXPECT_FALSE(SetLineOverride(overrides, "Colour", "red", error));
  TLineSettings settings = Unusual();
  overrides.ApplyTo(settings);
  // Starts from unusual values and not from the defaults, so an override that reset a field it was
  // not given would show.
  TLineSettings expected = Unusual();
  expected.Port = "/dev/ttyUSB0";
  expected.BitRate = 9600;
  EXPECT_EQ(settings, expected);
}

}  // namespace
