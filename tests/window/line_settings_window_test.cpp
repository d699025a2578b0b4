// The line settings in the window: captures that use them (the fake device
// records what reached the driver; real pseudo-terminals and plotix-device
// carry the bytes), the reasons of a failed open, the dialog "通信設定"
// driven offscreen from the context menu and from Ctrl+L, a file displayed
// as the command line asks and a dropped file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

#include "comm/comm_messages.h"
#include "platform/vcl/qt_bridge.h"
#include "platform/win32/fake_comm.h"
#include "platform/win32/prefix.h"
#include "tests/window/main_form_test_support.h"
#include "settings/line_settings.h"
#include "window/line_settings_form.h"
#include "window/open_failure.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;

// A capture's device end on the fake COM1: once the port is open it lets
// `silentReads` reads time out, then sends the bytes (if any).
class FakeLine {
 public:
  // The thread starts inside the constructor, so a test builds a FakeLine just before it clicks
  // the capture button, and the click and this thread then run side by side. The device is held by
  // reference and must outlive the object.
  FakeLine(FakeCommDevice& device, int silentReads, std::string bytes)
      : thread_([&device, silentReads, bytes = std::move(bytes), this] {
          for (int i = 0; i < silentReads; ++i) {
            // A read is expired only while one is pending and no input is queued, so one pass of
            // the loop stands for one silent read of the capture. On failure the thread records it
            // and ends without sending the bytes.
            if (!WaitFor([&] { return device.ReadPending() && device.InputQueued() == 0; }) ||
                !device.ExpireRead()) {
              failed_ = true;
              return;
            }
          }
          // With no bytes the thread ends here, and the capture sees nothing but the reads that
          // were expired above.
          if (bytes.empty()) return;
          // A pending read shows that the port is open and the capture is already waiting, so the
          // bytes cannot arrive ahead of it.
          if (!WaitFor([&] { return device.ReadPending(); })) failed_ = true;
          device.Receive(bytes);
        }) {}
  // The join makes the end of a FakeLine's scope a meeting point. The tests close that scope
  // before they look at the device state, so the thread no longer touches the device by then.
  ~FakeLine() { thread_.join(); }
  bool Failed() const { return failed_; }

 private:
  // Polls once a millisecond. The condition is tested before the clock, so a condition that has
  // come true counts even after the ten seconds are over; false means that it stayed false past
  // the deadline.
  template <class Condition>
  static bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Declared ahead of thread_ because members are initialised in declaration order and the thread
  // may write this flag as soon as it starts. It is atomic since the test reads it through
  // Failed() while the thread may still be running.
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

class LineSettingsWindowTest : public FormTest {
 protected:
  // The settings live in the root of the test's own prefix, so a test that writes no file starts
  // from the defaults and can check afterwards that none was made.
  fs::path SettingsFile() const { return prefix_.Root() / "plotix-disp.ini"; }
  void WriteSettings(const TLineSettings& settings) { SaveLineSettings(settings, SettingsFile().string()); }
  // Reads back the bytes of the single capture. A wrong count is a non-fatal failure, and with no
  // file at all the result is an empty string, so the caller's comparison still runs and reports.
  std::string OnlyCaptureFile() {
    const std::vector<std::string> files = prefix_.CaptureFiles();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : ReadBytes(prefix_.CaptureFolder() / files[0]);
  }
  // The second line of the one error shown.
  std::string SecondLine() {
    EXPECT_EQ(errors_.size(), 1u);
    if (errors_.empty()) return {};
    const std::string& message = errors_[0];
    const std::string first = comm_messages::kOpenFailed;
    EXPECT_EQ(message.substr(0, first.size() + 1), first + "\n") << message;
    // Skips the first line and its line feed. The minimum keeps substr from throwing when the
    // message is shorter than that; the result is then empty and the caller's comparison fails
    // with a readable text.
    return message.substr(std::min(message.size(), first.size() + 1));
  }
};

// ---- Captures with the settings ----------------------------------------------

class FakeDeviceCapture : public LineSettingsWindowTest {
 protected:
  // Stands in for COM1, the port that the default settings name, so these tests leave Port alone.
  FakeCommDevice device_{"COM1"};
};

// Each value differs from the default where the later checks look for it, except the stop bits, so
// a setting that is dropped on the way shows up as its default: 38400 instead of 9600, or 3000 ms
// instead of 1500.
TEST_F(FakeDeviceCapture, SettingsOfTheFileReachTheDeviceControlBlock) {
  TLineSettings settings;
  settings.BitRate = 9600;
  settings.CharSize = 7;
  settings.Parity = cpbEven;
  settings.StopBits = csb1;
  settings.FlowCtrl = cfcRtsCts;
  settings.SilenceMs = 1500;
  WriteSettings(settings);
  {
    FakeLine line(device_, 0, "PA1;SP\r");
    Form1->Button2->Click();
    EXPECT_FALSE(line.Failed());
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(OnlyCaptureFile(), "PA1;SP\r");
  const DCB dcb = device_.State();
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_NE(dcb.Flags & DCB_fOutxCtsFlow, 0u);
  // The RTS control is a two-bit number inside Flags and not a single flag, so it is shifted down
  // and masked with 3 before it is compared.
  EXPECT_EQ((dcb.Flags >> DCB_fRtsControlShift) & 3u, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
  EXPECT_EQ(dcb.Flags & (DCB_fOutX | DCB_fInX), 0u);
  // The silence that ends a capture is handed to the driver as the constant part of the read
  // timeout, so 1500 ms of silence is one read that times out after 1500 ms.
  EXPECT_EQ(device_.Timeouts().ReadTotalTimeoutConstant, 1500u);
  EXPECT_EQ(Form1->CommX1->PortNo(), 1);
}

// Pins the defaults at the device: 38400 bit/s, 8 data bits, no parity, one stop bit, no flow
// control and reads of 3000 ms. A capture without a settings file must not create one either.
TEST_F(FakeDeviceCapture, WithoutAFileTheCaptureIsTodays) {
  {
    FakeLine line(device_, 0, "SP\r");
    Form1->Button2->Click();
  }
  const DCB dcb = device_.State();
  EXPECT_EQ(dcb.BaudRate, 38400u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.Flags & (DCB_fOutxCtsFlow | DCB_fOutX | DCB_fInX), 0u);
  EXPECT_EQ(device_.Timeouts().ReadTotalTimeoutConstant, 3000u);
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

// The wait is rounded up to whole reads: 4000 / 1500 is 2.67, so three reads are made, 4500 ms in
// all. The fake device expires them on request, so the test does not spend that time.
TEST_F(FakeDeviceCapture, FirstByteWaitIsCountedInReadsOfTheSilence) {
  TLineSettings settings;
  settings.FirstByteWaitMs = 4000;  // 3 reads of 1500 ms
  settings.SilenceMs = 1500;
  WriteSettings(settings);
  {
    FakeLine line(device_, 3, "");
    Form1->Button2->Click();
    EXPECT_FALSE(line.Failed());
  }
  EXPECT_EQ(device_.CountOf(CommCallKind::ReadFile), 3u);
  EXPECT_TRUE(prefix_.CaptureFiles().empty());  // a silent capture keeps no file
}

// The file says 9600 bit/s and odd parity, the overrides 1200 bit/s and XON/XOFF. The run must mix
// them key by key: 1200 replaces 9600, while the parity, which has no override, still comes from
// the file.
TEST_F(FakeDeviceCapture, CommandLineOverridesWinForTheRunAndLeaveTheFile) {
  TLineSettings settings;
  settings.BitRate = 9600;
  settings.Parity = cpbOdd;
  WriteSettings(settings);
  const std::string before = ReadBytes(SettingsFile());
  AnsiString error;
  ASSERT_TRUE(SetLineOverride(Form1->LineOverrides, "BitRate", "1200", error)) << error;
  ASSERT_TRUE(SetLineOverride(Form1->LineOverrides, "FlowControl", "xonxoff", error)) << error;
  {
    FakeLine line(device_, 0, "SP\r");
    Form1->Button2->Click();
  }
  EXPECT_EQ(device_.State().BaudRate, 1200u);
  EXPECT_EQ(device_.State().Parity, ODDPARITY);  // the file's
  EXPECT_NE(device_.State().Flags & DCB_fOutX, 0u);
  // A byte comparison, because a file rewritten with the same values in another layout would also
  // count as touched.
  EXPECT_EQ(ReadBytes(SettingsFile()), before);
}

TEST_F(FakeDeviceCapture, DamagedFileIsReportedAndTheCaptureUsesTheDefaults) {
  WriteBytes(SettingsFile(), "[Line]\nBitRate=9600\nParity=sometimes\n");
  const AnsiString problem = LoadLineSettings(SettingsFile().string()).Problem;
  ASSERT_NE(problem.find("3 行目: パリティ"), std::string::npos) << problem;
  QString shown;
  // The answer has to be arranged before the click, since the click does not return while the box
  // is open.
  AnswerNextModal([&shown](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected the report";
    shown = box->text();
    box->accept();
  });
  {
    FakeLine line(device_, 0, "SP\r");
    Form1->Button2->Click();
  }
  EXPECT_EQ(shown, vcl_qt::ToQString(problem));
  // The good BitRate=9600 in the damaged file is not used: a capture falls back to the defaults as
  // a whole, so the rate is 38400. The dialog differs, as it starts from the lines that could be
  // read.
  EXPECT_EQ(device_.State().BaudRate, 38400u);
  EXPECT_EQ(OnlyCaptureFile(), "SP\r");
}

// No FakeLine is needed, because the capture fails while the port is being set up and makes no
// read. The first line is the message for the bit rate and not the general one for a failed open,
// so SecondLine() does not fit here.
TEST_F(FakeDeviceCapture, SettingTheDriverRefusesIsNamedOnTheSecondLine) {
  TLineSettings settings;
  settings.BitRate = 12345;
  WriteSettings(settings);
  device_.RefuseBaudRate(12345);
  Form1->Button2->Click();
  ASSERT_EQ(errors_.size(), 1u);
  const std::string first = comm_messages::kBitRateFailed;
  EXPECT_EQ(errors_[0], first + "\n" + PortDeviceName("COM1") +
                            ": ドライバが設定を受け付けませんでした（通信速度 12345 bit/s）");
}

// A pseudo-terminal named by its path, not as a COM port.
class PseudoTerminal {
 public:
  // A failure at any step leaves slave_ empty, which the tests assert on before they use the path.
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
  // name is copied at once, as ptsname returns a buffer that its next call overwrites.
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  // Closing the master hangs up the slave, so the object has to live until the capture on it has
  // ended.
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  int master() const { return master_; }
  const std::string& slave() const { return slave_; }

 private:
  int master_ = -1;
  std::string slave_;
};

TEST_F(LineSettingsWindowTest, CaptureThroughADevicePath) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave().empty());
  TLineSettings settings;
  settings.Port = pty.slave();
  settings.SilenceMs = 500;
  WriteSettings(settings);
  const std::string plot = "IN;PA1,2;SP\r";
  // Doubles as the "already sent" mark: it stays negative until a write succeeds, so the plot goes
  // out once, and a failed write is tried again at the next tick.
  ssize_t written = -1;
  QTimer device;
  device.setInterval(1);
  // The timer runs in the test's own thread, so it can fire only while the click processes events;
  // the test therefore also relies on the capture doing that. The handle is checked first so that
  // the plot is written after the port has been opened.
  QObject::connect(&device, &QTimer::timeout, [&] {
    if (written < 0 && Form1->CommX1->Handle() != INVALID_HANDLE_VALUE) {
      written = write(pty.master(), plot.data(), plot.size());
    }
  });
  device.start();
  Form1->Button2->Click();
  device.stop();
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(OnlyCaptureFile(), plot);
  // The path is this capture's only: COM256 of the prefix is as before.
  EXPECT_EQ(prefix::ComDevicePath(256), "/dev/ttyS255");
}

// plotix-device plays a plot at 9600 bit/s into a pseudo-terminal that it
// links as COM4; the capture reads it there at 9600 bit/s.
TEST_F(LineSettingsWindowTest, CaptureAt9600FromPlotixDevice) {
  std::string plot = "IN;SP1;";
  // Forty moves make the plot 382 bytes long, enough for its time on the line to be measured
  // below.
  for (int i = 0; i < 40; ++i) plot += "PA" + std::to_string(i * 10) + "," + std::to_string(i * 7) + ";";
  plot += "SP\r";
  const fs::path source = prefix_.Root() / "plot.hpg";
  WriteBytes(source, plot);
  TLineSettings settings;
  settings.Port = "COM4";
  settings.BitRate = 9600;
  settings.SilenceMs = 1000;
  WriteSettings(settings);

  // The player has to be a process of its own, since the click below keeps this one busy until the
  // capture ends.
  const pid_t device = fork();
  if (device == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(PLOTIX_DEVICE_PATH, PLOTIX_DEVICE_PATH, "--port", "4", "--baud", "9600", "--start-delay", "100",
          "--open-timeout", "20000", "--quiet", source.c_str(), static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit leaves without running the exit
    // handlers copied from the test process, and 127 then fails the status check in the parent.
    _exit(127);
  }
  const fs::path link = prefix_.Root() / "dosdevices" / "com4";
  // The link appears when the player has set up its terminal, and the capture would find no COM4
  // before that. The loop gives up after 2000 pauses of 5 ms, about ten seconds.
  for (int i = 0; i < 2000 && !fs::is_symlink(link); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(fs::is_symlink(link));
  const auto start = std::chrono::steady_clock::now();
  Form1->Button2->Click();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int status = 0;
  // Collects the player's exit status and leaves no zombie. Status 0 is part of the test: the
  // player must also have found the transfer complete on its side.
  waitpid(device, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(OnlyCaptureFile(), plot);
  // At 9600 bit/s each byte takes over a millisecond on the line.
  EXPECT_GT(seconds, plot.size() * 10.0 / 9600.0) << plot.size() << " bytes";
}

// ---- Why the port would not open -------------------------------------------

TEST_F(LineSettingsWindowTest, MissingDeviceIsNamed) {
  TLineSettings settings;
  settings.Port = "/dev/ttyUSB-plotix-none";
  WriteSettings(settings);
  Form1->Button2->Click();
  EXPECT_EQ(SecondLine(), "/dev/ttyUSB-plotix-none: デバイスがありません（抜かれたか、このポートはありません）");
}

TEST_F(LineSettingsWindowTest, LinkToAnUnpluggedDeviceIsNamed) {
  // The link itself exists but its target does not, which a plain "no such file" would not tell
  // apart from a missing port. The message must therefore name both the link and the target.
  fs::create_symlink("/dev/ttyUSB-plotix-unplugged", prefix_.Root() / "dosdevices" / "com5");
  TLineSettings settings;
  settings.Port = "COM5";
  WriteSettings(settings);
  Form1->Button2->Click();
  const std::string link = (prefix_.Root() / "dosdevices" / "com5").string();
  EXPECT_EQ(SecondLine(), "COM5 (" + link +
                              "): リンクの先 /dev/ttyUSB-plotix-unplugged がありません（抜かれたか、リンクが古くなっています）");
}

TEST_F(LineSettingsWindowTest, DeviceHeldByAnotherProgramIsBusy) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave().empty());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The lock must belong to another process for this test, so a child opens the terminal and takes
  // an exclusive flock on it. It then sleeps in pause() and keeps the lock until it is killed.
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(pty.slave().c_str(), O_RDWR | O_NOCTTY);
    const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
    (void)!write(ready[1], locked ? "y" : "n", 1);
    pause();
    _exit(0);
  }
  char answer = 0;
  // Blocks until the child has reported, so the click cannot come before the lock is held. The
  // answer "n" means that the child could not open or lock the terminal, and the test stops there.
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  TLineSettings settings;
  settings.Port = pty.slave();
  WriteSettings(settings);
  Form1->Button2->Click();
  // The child never leaves pause() by itself, so it is killed and then collected, before the
  // message is checked.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(SecondLine(), pty.slave() + ": ほかのプログラムが使用中です");
}

// A node that is no terminal and a folder: the open's errno says which.
TEST_F(LineSettingsWindowTest, NodeThatIsNoSerialDeviceAndAFolderAreNamed) {
  const fs::path folder = prefix_.Root() / "not-a-port";
  fs::create_directory(folder);
  const fs::path file = prefix_.Root() / "plain-file";
  WriteBytes(file, "x");
  const struct {
    std::string port, second;
  } cases[] = {
      {"/dev/null", "/dev/null is not a serial device"},
      {file.string(), file.string() + " is not a serial device"},
      {folder.string(), folder.string() + " is a folder"},
  };
  for (const auto& c : cases) {
    // SecondLine() expects exactly one recorded error, so the one from the previous case has to go
    // first.
    errors_.clear();
    TLineSettings settings;
    settings.Port = c.port;
    WriteSettings(settings);
    Form1->Button2->Click();
    EXPECT_EQ(SecondLine(), c.second) << c.port;
  }
}

// As a user who is not root: a device of the group dialout that the user is
// not in. Root gets past every permission, so the open and the look at the
// device run in a child process as "nobody".
TEST(OpenFailureAsUser, NoPermissionNamesTheGroupAndHowToJoinIt) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.slave().empty());
  std::string expected;
  // Two variants of the same refusal. Root can give the terminal to the group dialout with mode
  // 0660 and expects the hint about joining that group. An ordinary user cannot change the group
  // this way, so the terminal gets mode 0, and the expected message ends without the hint.
  if (getuid() == 0) {
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no group dialout here";
    ASSERT_EQ(chown(pty.slave().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(pty.slave().c_str(), 0660), 0);
    expected = pty.slave() +
               ": 使う権限がありません（グループ dialout のメンバーではありません。sudo usermod -aG dialout "
               "$USER のあと、ログインし直してください）";
  } else {
    ASSERT_EQ(chmod(pty.slave().c_str(), 0), 0);  // even its owner may not
    expected = pty.slave() + ": 使う権限がありません";
  }
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights. The child reports its message through the pipe and the outcome by its exit status: 3
  // if the change of user failed, 4 if the open unexpectedly succeeded, 0 once the message is
  // written.
  const pid_t child = fork();
  if (child == 0) {
    // The order matters: the supplementary groups and the group go first, because after setuid the
    // process no longer has the right to change them and would keep root's groups.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    // The terminal is opened through COM9, but the settings passed to OpenFailureMessage hold its
    // path, so the expected message begins with the path and does not mention COM9.
    prefix::DefineComDevice(9, pty.slave());
    const HANDLE port = CreateFileA("COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, 0);
    if (port != INVALID_HANDLE_VALUE) _exit(4);
    TLineSettings settings;
    settings.Port = pty.slave();
    const std::string message = OpenFailureMessage(
        ECommError(TCommErrorCode::OpenFailed, GetLastErrno(), GetLastError()), settings);
    (void)!write(result[1], message.data(), message.size());
    _exit(0);
  }
  // The parent's copy of the write end must be closed before the loop below, since read returns 0
  // for the end of the data only when no process holds that end open any more.
  close(result[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(message, std::string(comm_messages::kOpenFailed) + "\n" + expected);
}

// ---- The dialog ---------------------------------------------------------------

// Answers the dialog when it shows: types the values into its widgets as a
// user would and presses a button.
struct DialogInput {
  // An empty string leaves the widget as the dialog filled it, as -1 does for the lists. A test
  // can thus change some fields, but cannot use this struct to clear one.
  std::string port, bitRate;
  int charSize = -1, parity = -1, stopBits = -1, flowCtrl = -1;  // list rows; -1 leaves them
  std::string firstByteWait, silence;
  bool ok = true;
};

// Only arranges the answer and returns; the caller opens the dialog afterwards. The input is
// captured by value, while seen and shown are written later and must live until the dialog has
// closed.
void AnswerDialog(const DialogInput& input, bool* seen, TLineSettings* shown = nullptr) {
  AnswerNextModal([input, seen, shown](QWidget* modal) {
    ASSERT_NE(LineSettingsForm, nullptr) << "expected the line settings dialog";
    ASSERT_EQ(modal, WidgetOf(LineSettingsForm));
    *seen = true;
    TLineSettingsForm* form = LineSettingsForm;
    // Read before anything is typed, so that *shown holds what the dialog offered on opening and
    // not the edited values.
    if (shown != nullptr) {
      AnsiString error;
      EXPECT_TRUE(form->Read(*shown, error)) << error;
    }
    const auto type = [](TControl* control, const std::string& text) {
      if (text.empty()) return;
      // The port and the bit rate are editable combo boxes and the two waits are plain edits, so
      // the widget's class decides how the text is put in.
      if (auto* box = qobject_cast<QComboBox*>(WidgetOf(control))) {
        box->setEditText(QString::fromStdString(text));
      } else {
        static_cast<QLineEdit*>(WidgetOf(control))->setText(QString::fromStdString(text));
      }
    };
    const auto choose = [](TControl* control, int row) {
      if (row >= 0) static_cast<QComboBox*>(WidgetOf(control))->setCurrentIndex(row);
    };
    type(form->PortBox, input.port);
    type(form->BitRateBox, input.bitRate);
    choose(form->CharSizeBox, input.charSize);
    choose(form->ParityBox, input.parity);
    choose(form->StopBitsBox, input.stopBits);
    choose(form->FlowCtrlBox, input.flowCtrl);
    type(form->FirstByteWaitEdit, input.firstByteWait);
    type(form->SilenceEdit, input.silence);
    // The click comes last because it ends the dialog, or opens a message box if a value is
    // refused.
    static_cast<QPushButton*>(WidgetOf(input.ok ? form->OkButton : form->CancelButton))->click();
  });
}

TEST_F(LineSettingsWindowTest, ContextMenuOpensTheDialogAndOkSavesTheFile) {
  bool seen = false;
  TLineSettings shown;
  // The lists are set by row: row 0 of the data bits is 7, row 2 of the parity is even, row 2 of
  // the stop bits is 2 and row 0 of the flow control is RTS/CTS. The expected settings below spell
  // these out.
  AnswerDialog({"/dev/ttyUSB3", "9600", 0, 2, 2, 0, "60000", "1500"}, &seen, &shown);
  QWidget* window = WidgetOf(Form1);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(200, 200), window->mapToGlobal(QPoint(200, 200)));
  QApplication::sendEvent(WidgetOf(Form1->Image1), &rightClick);  // over the plot, as a user would
  QMenu* menu = nullptr;
  // The menu need not be up when sendEvent returns, so the loop processes events and looks for a
  // visible menu among the top-level widgets, giving up after 500 rounds.
  for (int i = 0; i < 500 && menu == nullptr; ++i) {
    Application->ProcessMessages();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
    }
  }
  ASSERT_NE(menu, nullptr) << "no context menu";
  ASSERT_GE(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), vcl_qt::ToQString(Form1->LineSettingsItem()->Caption()));
  EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  // The dialog runs inside trigger(), so it has been answered and closed by the time the menu is
  // closed and seen is checked.
  menu->actions()[0]->trigger();
  menu->close();
  EXPECT_TRUE(seen);
  EXPECT_EQ(shown, TLineSettings());  // it showed what the capture would use
  const TLineSettingsLoad load = LoadLineSettings(SettingsFile().string());
  EXPECT_EQ(load.Problem, "");
  TLineSettings expected;
  expected.Port = "/dev/ttyUSB3";
  expected.BitRate = 9600;
  expected.CharSize = 7;
  expected.Parity = cpbEven;
  expected.StopBits = csb2;
  expected.FlowCtrl = cfcRtsCts;
  expected.FirstByteWaitMs = 60000;
  expected.SilenceMs = 1500;
  EXPECT_EQ(load.Settings, expected);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(LineSettingsWindowTest, CtrlLOpensTheDialogAndCancelKeepsTheFile) {
  TLineSettings saved;
  saved.BitRate = 2400;
  WriteSettings(saved);
  const std::string before = ReadBytes(SettingsFile());
  bool seen = false;
  TLineSettings shown;
  DialogInput input;
  input.port = "COM2";
  input.bitRate = "115200";
  input.ok = false;
  AnswerDialog(input, &seen, &shown);
  QWidget* window = WidgetOf(Form1);
  window->activateWindow();
  // Qt matches a window's shortcuts against the active window, so without the activation Ctrl+L
  // might reach nothing.
  QApplication::setActiveWindow(window);
  QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(seen);
  // The dialog opened with the 2400 bit/s of the file. COM2 and 115200 were typed after that
  // reading and are dropped by Cancel, which the byte comparison of the file confirms.
  EXPECT_EQ(shown, saved);
  EXPECT_EQ(ReadBytes(SettingsFile()), before);
}

TEST_F(LineSettingsWindowTest, WrongValueKeepsTheDialogOpenWithAMessage) {
  bool messageShown = false;
  bool cancelledAfterwards = false;
  // The handlers are nested in the order in which the windows come up: the dialog, the message
  // box, the dialog again. Each one arranges the next answer before it gives up control, since the
  // click on OK does not return while the message box is open.
  AnswerNextModal([&](QWidget* modal) {
    ASSERT_NE(LineSettingsForm, nullptr);
    ASSERT_EQ(modal, WidgetOf(LineSettingsForm));
    static_cast<QComboBox*>(WidgetOf(LineSettingsForm->BitRateBox))->setEditText("fast");
    TLineSettings ignored;
    AnsiString error;
    EXPECT_FALSE(LineSettingsForm->Read(ignored, error));
    EXPECT_EQ(error, "通信速度は 1 から 4000000 までの整数です: \"fast\"");
    AnswerNextModal([&, error](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr) << "expected the message";
      EXPECT_EQ(message->text(), vcl_qt::ToQString(error));
      messageShown = true;
      message->accept();
      AnswerNextModal([&](QWidget* again) {
        EXPECT_EQ(again, WidgetOf(LineSettingsForm));  // still open
        cancelledAfterwards = true;
        static_cast<QPushButton*>(WidgetOf(LineSettingsForm->CancelButton))->click();
      });
    });
    static_cast<QPushButton*>(WidgetOf(LineSettingsForm->OkButton))->click();
  });
  Form1->LineSettingsClick(Form1);
  EXPECT_TRUE(messageShown);
  EXPECT_TRUE(cancelledAfterwards);
  // Neither the refused OK nor the Cancel after it may write the file.
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

// Answers the modal windows in turn: a message box (its text recorded, the
// given button pressed), or the settings dialog (what it shows recorded, OK
// pressed with nothing edited).
struct ModalStep {
  bool dialog = false;
  QMessageBox::StandardButton button = QMessageBox::Ok;
};

// Takes the first step and passes the rest on by recursion until none is left. boxes and shown are
// written while the windows are answered, so both must outlive the call that opens them.
void AnswerInTurn(std::vector<ModalStep> steps, std::vector<QString>* boxes, TLineSettings* shown) {
  if (steps.empty()) return;
  AnswerNextModal([steps, boxes, shown](QWidget* modal) {
    const ModalStep step = steps.front();
    // The next step is arranged before this window is answered, because the click below may open
    // the next window at once.
    AnswerInTurn(std::vector<ModalStep>(steps.begin() + 1, steps.end()), boxes, shown);
    if (step.dialog) {
      ASSERT_NE(LineSettingsForm, nullptr) << "expected the line settings dialog";
      AnsiString error;
      EXPECT_TRUE(LineSettingsForm->Read(*shown, error)) << error;
      static_cast<QPushButton*>(WidgetOf(LineSettingsForm->OkButton))->click();
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected a message box";
    boxes->push_back(box->text());
    QAbstractButton* button = box->button(step.button);
    ASSERT_NE(button, nullptr) << "the box has no such button";
    button->click();
  });
}

TEST_F(LineSettingsWindowTest, OkWithNothingEditedKeepsTheFileAndWhatItHolds) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    std::vector<ModalStep> steps;
    TLineSettings shown;
    int boxes;
  };
  TLineSettings damagedShows;
  damagedShows.Port = "/dev/ttyUSB1";
  damagedShows.Parity = cpbOdd;
  TLineSettings foreignShows;
  // The two bytes are not valid UTF-8. They must come through the dialog's text widget and back
  // into the file unchanged, or the port would name another device.
  foreignShows.Port = "/dev/tty\xff\xfe";
  TLineSettings everyKeyShows;
  everyKeyShows.Port = "COM2";
  everyKeyShows.BitRate = 9600;
  everyKeyShows.CharSize = 7;
  everyKeyShows.Parity = cpbEven;
  everyKeyShows.StopBits = csb2;
  everyKeyShows.FlowCtrl = cfcXonXoff;
  everyKeyShows.FirstByteWaitMs = 5000;
  everyKeyShows.SilenceMs = 1000;
  // Holds each known key with a valid value, but in mixed case, with blanks, an unknown key and a
  // foreign section. As nothing is missing and nothing is edited, saving must give back the same
  // bytes; even "com2" stays in lower case although the dialog shows COM2.
  const std::string everyKey =
      bom +
      "; my instrument\r\n[Display]\r\nFit=false\r\ndialect=PLOTIX\r\n[Print]\r\nCopies=1\r\n"
      "[line]\r\n port = "
      "com2\r\nBitRate=9600\r\nDataBits=7\r\n"
      "parity=even\r\nStopBits=2\r\nFlowControl=XonXoff\r\nFirstByteWait=5000\r\nSilence=1000\r\n"
      "Later=yes\r\n[Capture]\r\nShowAfterCapture=false\r\nAnswerQueries=true\r\n";
  // The other two files lack keys. Missing keys of a section go in after the last known key there,
  // ahead of the "; mine" comment, and missing sections go to the end. In the damaged file
  // BitRate=0 is replaced in place by 38400 while the good port and parity stay. That file also
  // brings up a report first, hence the extra step and the one box.
  const std::vector<Case> cases = {
      {"every key, a byte-order mark, CRLF, comments, other sections",
       everyKey,
       everyKey,
       {{true}},
       everyKeyShows,
       0},
      {"a port path that is not UTF-8",
       "[Line]\nPort=/dev/tty\xff\xfe\n; mine\n",
       "[Line]\nPort=/dev/"
       "tty\xff\xfe\nBitRate=38400\nDataBits=8\nParity=None\nStopBits=1\nFlowControl=None\n"
       "FirstByteWait=33000\nSilence=3000\n; mine\n"
       "[Capture]\nShowAfterCapture=false\nAnswerQueries=true\n[Display]\nFit=false\nDialect=plotix\n",
       {{true}},
       foreignShows,
       0},
      {"a damaged file starts the dialog from its good lines",
       "[Line]\nPort=/dev/ttyUSB1\nBitRate=0\nParity=odd\n",
       "[Line]\nPort=/dev/"
       "ttyUSB1\nBitRate=38400\nParity=odd\nDataBits=8\nStopBits=1\nFlowControl=None\n"
       "FirstByteWait=33000\nSilence=3000\n"
       "[Capture]\nShowAfterCapture=false\nAnswerQueries=true\n[Display]\nFit=false\nDialect=plotix\n",
       {{false}, {true}},
       damagedShows,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(SettingsFile(), c.before);
    std::vector<QString> boxes;
    TLineSettings shown;
    AnswerInTurn(c.steps, &boxes, &shown);
    Form1->LineSettingsClick(Form1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(static_cast<int>(boxes.size()), c.boxes);
    EXPECT_EQ(ReadBytes(SettingsFile()), c.after);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }
}

TEST_F(LineSettingsWindowTest, AFileThatCouldNotBeReadIsReplacedOnlyAfterAskingTheUser) {
  // Over the size limit: unreadable even for root.
  const std::string unreadable =
      "[Line]\nBitRate=1200\n" + std::string(MaxLineSettingsFileSize, ';');
  WriteBytes(SettingsFile(), unreadable);
  // "No" has to come first: it leaves the oversized file in place, which the second round needs.
  // After "Yes" the file has been replaced and would no longer bring up the question.
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    std::vector<QString> boxes;
    TLineSettings shown;
    // Three windows in turn: the report that the file could not be read, the dialog confirmed with
    // OK, and the question whether to replace the file, which must name its path.
    AnswerInTurn({{false}, {true}, {false, answer}}, &boxes, &shown);
    Form1->LineSettingsClick(Form1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].contains("File too large")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].contains(QString::fromStdString(SettingsFile().string())))
        << boxes[1].toStdString();
    // The 1200 bit/s in the file does not show up, since nothing is taken from a file that could
    // not be read.
    EXPECT_EQ(shown, TLineSettings());
    if (answer == QMessageBox::No) {
      EXPECT_EQ(ReadBytes(SettingsFile()), unreadable);
    } else {
      const TLineSettingsLoad load = LoadLineSettings(SettingsFile().string());
      EXPECT_EQ(load.Problem, "");
      EXPECT_EQ(load.Settings, TLineSettings());
    }
  }
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(LineSettingsWindowTest, DialogLeavesTheWindowsButtonsWhereTheyWere) {
  // Measured before the dialog opens. The fixed rectangles below check the starting layout, and
  // the last button is measured again afterwards to show that the dialog did not move it.
  const QRect buttons[] = {WidgetOf(Form1->Button1)->geometry(), WidgetOf(Form1->Button2)->geometry(),
                           WidgetOf(Form1->Button3)->geometry(), WidgetOf(Form1->Button4)->geometry()};
  bool seen = false;
  DialogInput cancel;
  cancel.ok = false;
  AnswerDialog(cancel, &seen);
  Form1->LineSettingsClick(Form1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(buttons[0], QRect(8, 416, 81, 25));
  EXPECT_EQ(buttons[1], QRect(112, 416, 75, 25));
  EXPECT_EQ(buttons[2], QRect(208, 416, 49, 25));
  EXPECT_EQ(buttons[3], QRect(280, 416, 75, 25));
  EXPECT_EQ(WidgetOf(Form1->Button4)->geometry(), buttons[3]);
  EXPECT_EQ(Form1->Components().size(), 9u);  // the stored components, nothing added
}

// ---- Files from the command line and by drag and drop ---------------------------

TEST_F(LineSettingsWindowTest, DisplayDialogOffersHpgFirstThenHpglThenAllFiles) {
  QStringList filters;
  AnswerNextModal([&filters](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "expected the file dialog";
    filters = dialog->nameFilters();
    // Rejecting the file dialog must leave no plot loaded, which the empty PlotFileName at the end
    // checks.
    dialog->reject();
  });
  Form1->Button1->Click();
  ASSERT_EQ(filters.size(), 3) << filters.join(" | ").toStdString();
  EXPECT_TRUE(filters[0].endsWith(" (*.HPG)")) << filters[0].toStdString();
  EXPECT_EQ(filters[1], "HP-GL (*.hpg *.hpgl *.plt)");
  EXPECT_TRUE(filters[2].endsWith(" (*)")) << filters[2].toStdString();
  EXPECT_EQ(PlotFileName, "");
}

// Pen 2 draws one horizontal line from x 600 to x 2400. These 1800 units come out as 300 blue
// pixels in row 100 of the bitmap, six units to a pixel, which is the count the tests look for.
const std::string kBlueRow100 = "SP2;PU;PA600,1000;PD;PA2400,1000;";

// Adds up the comparisons over columns 0 to 499, a true one counting as 1. A count of 300 means
// that the line was drawn in full, and 0 that it was not drawn.
int BlueInRow100() {
  int count = 0;
  for (int x = 0; x < 500; ++x) count += PlotBitmap->Pixel(x, 100) == clBlue;
  return count;
}

TEST_F(LineSettingsWindowTest, FileOfTheCommandLineIsDisplayedAsDisplayWould) {
  const fs::path file = prefix_.CaptureFolder() / "2403051407.HPG";
  WriteBytes(file, kBlueRow100);
  Form1->DisplayPlotFile(file.string());
  EXPECT_EQ(PlotFileName, file.string());
  EXPECT_EQ(Form1->Label1->Caption(), file.string());
  EXPECT_EQ(BlueInRow100(), 300);
}

// Drops the files on the window, as a file manager does (their URLs carry
// the names' bytes percent-encoded), and returns when the drop has returned.
void Drop(const std::vector<fs::path>& files) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const fs::path& file : files) {
    const QByteArray path(file.c_str());
    // The encoding works on the raw bytes of the name and leaves the slashes alone. A name with
    // the bytes FF FE becomes %FF%FE, and a percent sign in a name becomes %25, so the URL can be
    // turned back into exactly the same path.
    urls << QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
  }
  data->setUrls(urls);
  QWidget* window = WidgetOf(Form1);
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  // A drag has to be accepted on entering before a real drop would follow, so the enter event is
  // sent and checked first.
  QApplication::sendEvent(window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The events only point to the data and do not own it, so it is freed here, after both have been
  // handled. Whatever the window does later must work from its own copy of the names.
  delete data;
}

// A dropped HP-GL file is displayed once the drop has returned; the first
// one counts, whatever its name's bytes.
struct DropCase {
  const char* name;
  std::vector<std::string> files;  // in the prefix; the last one holds the plot
};
// GoogleTest uses this to print a parameter. The short name keeps file names with bytes that are
// not UTF-8 out of its output.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }
class DroppedPlot : public LineSettingsWindowTest,
                    public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedPlot, IsDisplayedAfterTheDropHasReturned) {
  std::vector<fs::path> files;
  for (const std::string& name : GetParam().files) {
    files.push_back(prefix_.Root() / name);
    // Each file first gets a diagonal drawn with pen 1, which cannot give 300 blue pixels in row
    // 100. The last file is then overwritten with the blue line, so the count also tells which
    // file was displayed.
    WriteBytes(files.back(), "SP1;PA0,0;PD;PA3000,3000;");
  }
  WriteBytes(files.back(), kBlueRow100);
  Drop(files);
  // The drop may only note the file; the drawing waits for the event loop, which ProcessMessages
  // runs next.
  EXPECT_EQ(PlotFileName, "") << "drawn during the drop";
  Application->ProcessMessages();
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(PlotFileName, files.back().string());
  EXPECT_EQ(BlueInRow100(), 300);
  // The count above looks at the bitmap in memory, and this at the widget on the window. Column
  // 200 lies well inside the blue line.
  EXPECT_EQ(ToTColor(Grab(Form1->Image1).pixel(200, 100)), clBlue);  // shown, too
}

// The percent case catches a name that is decoded twice: "a b%41.hpgl" would turn into "a
// bA.hpgl", a file that does not exist. The first case checks that a file of another kind is
// passed over and not refused when a plot follows it.
INSTANTIATE_TEST_SUITE_P(Names, DroppedPlot,
                         ::testing::Values(DropCase{"AfterAFileOfAnotherKind",
                                                    {"notes.txt", "sweep.plt"}},
                                           DropCase{"NameNotUtf8", {"\xff\xfe.HPG"}},
                                           DropCase{"NameWithBlanksAndPercent", {"a b%41.hpgl"}},
                                           DropCase{"Japanese", {"測定 1.HPG"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a drop cannot display is answered with a message, after the drop has
// returned (a box shown during the drop would hold the drag source).
struct RefusedDropCase {
  const char* name;
  std::vector<std::string> files;  // made in the prefix unless "missing" is in the name
  std::string message;             // begins the message, and the names follow; "": any message
};
void PrintTo(const RefusedDropCase& c, std::ostream* os) { *os << c.name; }
class RefusedDrop : public LineSettingsWindowTest,
                    public ::testing::WithParamInterface<RefusedDropCase> {};

TEST_P(RefusedDrop, IsAnsweredAfterTheDropHasReturned) {
  const RefusedDropCase& c = GetParam();
  std::vector<fs::path> files;
  for (const std::string& name : c.files) {
    files.push_back(prefix_.Root() / name);
    // The refused files hold a valid plot too, whatever their names, so it is the name and not the
    // content that decides. A name with "missing" is not created, which leaves a plot that cannot
    // be opened.
    if (name.find("missing") == std::string::npos) WriteBytes(files.back(), kBlueRow100);
  }
  Drop(files);
  EXPECT_TRUE(errors_.empty()) << "shown during the drop: " << errors_.front();
  Application->ProcessMessages();
  ASSERT_EQ(errors_.size(), 1u);
  // Searching backwards from position 0 tests whether the error begins with the message. An empty
  // message matches any error, which suits the missing plot, where the wording is left open.
  EXPECT_EQ(errors_[0].rfind(c.message, 0), 0u) << errors_[0];
  if (!c.message.empty()) {  // the names follow, one a line
    for (const fs::path& file : files)
      EXPECT_NE(errors_[0].find("\n" + file.string()), std::string::npos) << errors_[0];
  }
  EXPECT_EQ(BlueInRow100(), 0);
}

// Only the last extension counts, so "plot.HPG.bak" is refused, and the dot in the folder name of
// "dot.d/noext" gives that file no extension. With several refused files there is still one
// message, which lists them all.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedDrop,
    ::testing::Values(RefusedDropCase{"AnotherKind",
                                      {"notes.txt"},
                                      "Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:\n"},
                      RefusedDropCase{
                          "SeveralOfAnotherKind",
                          {"notes.txt", "picture.png", "\xff.pdf", "plot.HPG.bak", "dot.d/noext"},
                          "Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:\n"},
                      RefusedDropCase{"MissingPlot", {"missing.HPG"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- Keys in the dialog, and the setting it adds ---------------------------------

struct DialogKeyCase {
  const char* name;
  Qt::Key key;
  bool saved;
  const char* focus;  // the control that has the focus: "silence", "port", "ok"
};

class DialogKeyTest : public LineSettingsWindowTest,
                      public ::testing::WithParamInterface<DialogKeyCase> {};

// Enter confirms from any control, Escape cancels, as the buttons do.
TEST_P(DialogKeyTest, EnterConfirmsAndEscapeCancels) {
  const DialogKeyCase& c = GetParam();
  bool seen = false;
  AnswerNextModal([&](QWidget* modal) {
    seen = true;
    TLineSettingsForm* form = LineSettingsForm;
    ASSERT_NE(form, nullptr);
    // Both values differ from the defaults, so the saved file proves that Enter took the edits
    // over, and not merely that the dialog closed.
    static_cast<QLineEdit*>(WidgetOf(form->SilenceEdit))->setText("1500");
    form->ShowAfterCaptureBox->SetChecked(true);
    // Any text other than "port" and "ok" selects the silence edit.
    TControl* focus = std::string(c.focus) == "port" ? static_cast<TControl*>(form->PortBox)
                      : std::string(c.focus) == "ok" ? static_cast<TControl*>(form->OkButton)
                                                     : static_cast<TControl*>(form->SilenceEdit);
    // A window manager activates the dialog it shows; the offscreen
    // platform leaves that to us.
    modal->activateWindow();
    // The activation is handled as events, so these are processed before the focus is set. The key
    // then goes to the widget that has the focus, or to the dialog itself if none has.
    QApplication::processEvents();
    WidgetOf(focus)->setFocus();
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : modal,
                    c.key);
  });
  Form1->LineSettingsItem()->Click();
  ASSERT_TRUE(seen);
  // The global pointer is null again once the dialog has ended, so code outside a modal handler
  // must not go through it.
  EXPECT_EQ(LineSettingsForm, nullptr);  // the dialog is closed
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  if (c.saved) {
    const TLineSettingsLoad load = LoadLineSettings(SettingsFile().string());
    EXPECT_EQ(load.Settings.SilenceMs, 1500);
    EXPECT_TRUE(load.Settings.ShowAfterCapture);
  } else {
    EXPECT_FALSE(fs::exists(SettingsFile()));
  }
}

// Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so both need
// a case. Escape is also tried with the focus on OK, where it must still cancel.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(DialogKeyCase{"EnterInAnEdit", Qt::Key_Return, true, "silence"},
                      DialogKeyCase{"EnterInTheTypedPort", Qt::Key_Return, true, "port"},
                      DialogKeyCase{"KeypadEnter", Qt::Key_Enter, true, "silence"},
                      DialogKeyCase{"EscapeInAnEdit", Qt::Key_Escape, false, "silence"},
                      DialogKeyCase{"EscapeOnOk", Qt::Key_Escape, false, "ok"}),
    [](const auto& info) { return std::string(info.param.name); });

// "受信後に表示" shows the file's setting and keeps what the dialog does not
// show ([Display] Fit).
TEST_F(LineSettingsWindowTest, ShowAfterCaptureIsOfferedAndOtherSettingsPassThrough) {
  WriteBytes(SettingsFile(), "[Capture]\nShowAfterCapture=true\n[Display]\nFit=true\n");
  bool shownChecked = false;
  AnswerNextModal([&](QWidget*) {
    shownChecked = LineSettingsForm->ShowAfterCaptureBox->Checked();
    // Turning the box off goes against the file's true, so the result below can only come from the
    // edit, while Fit=true must come through although it was not touched.
    LineSettingsForm->ShowAfterCaptureBox->SetChecked(false);
    static_cast<QPushButton*>(WidgetOf(LineSettingsForm->OkButton))->click();
  });
  Form1->LineSettingsItem()->Click();
  EXPECT_TRUE(shownChecked);
  const TLineSettingsLoad load = LoadLineSettings(SettingsFile().string());
  EXPECT_TRUE(load.Problem.empty()) << load.Problem;
  EXPECT_FALSE(load.Settings.ShowAfterCapture);
  EXPECT_TRUE(load.Settings.Fit);
}

// The adapter's three settings: shown as the file has them, saved as edited;
// an address out of its range keeps the dialog open with its message.
TEST_F(LineSettingsWindowTest, TheGpibAdapterIsChosenInTheDialog) {
  WriteBytes(SettingsFile(), "[Capture]\nAdapter=prologix\nGpibAddress=7\n");
  // The starting values differ from what the file should give, -1 for the adapter and true for the
  // listen-only box, so the checks below fail if the handler did not run.
  struct Shown {
    int adapter = -1;
    std::string address;
    bool listenOnly = true;
  } shown;
  AnsiString error;
  AnswerNextModal([&](QWidget*) {
    shown = {LineSettingsForm->AdapterBox->ItemIndex(), LineSettingsForm->GpibAddressEdit->Text(),
             LineSettingsForm->ListenOnlyBox->Checked()};
    // One above the highest address, 30. Read() refuses it here, and OK below must refuse it as
    // well and bring up the message box, after which the dialog is still open for the correction.
    LineSettingsForm->GpibAddressEdit->SetText("31");
    TLineSettings ignored;
    EXPECT_FALSE(LineSettingsForm->Read(ignored, error));
    AnswerNextModal([&](QWidget* box) {
      ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr) << "expected the message";
      qobject_cast<QMessageBox*>(box)->accept();
      AnswerNextModal([&](QWidget*) {
        // 0 is the lowest valid address and must be saved as a real value, not taken for a missing
        // one.
        LineSettingsForm->GpibAddressEdit->SetText("0");
        LineSettingsForm->ListenOnlyBox->SetChecked(true);
        static_cast<QPushButton*>(WidgetOf(LineSettingsForm->OkButton))->click();
      });
    });
    static_cast<QPushButton*>(WidgetOf(LineSettingsForm->OkButton))->click();
  });
  Form1->LineSettingsItem()->Click();
  // The row in the list is compared with the enumerator itself, so the order of the rows has to
  // follow the order of the values; SetItemIndex(gaNone) below relies on the same.
  EXPECT_EQ(shown.adapter, gaPrologix);
  EXPECT_EQ(shown.address, "7");
  EXPECT_FALSE(shown.listenOnly);
  EXPECT_EQ(error, "The GPIB address is a whole number from 0 to 30: \"31\"");
  const TLineSettingsLoad load = LoadLineSettings(SettingsFile().string());
  EXPECT_TRUE(load.Problem.empty()) << load.Problem;
  EXPECT_EQ(load.Settings.Adapter, gaPrologix);
  EXPECT_EQ(load.Settings.GpibAddress, 0);
  EXPECT_TRUE(load.Settings.ListenOnly);

  // Back to a serial line.
  AnswerNextModal([&](QWidget*) {
    // Starts from the file just saved, with the adapter set, so this shows that the choice can be
    // taken back and that gaNone is written over the earlier value.
    LineSettingsForm->AdapterBox->SetItemIndex(gaNone);
    static_cast<QPushButton*>(WidgetOf(LineSettingsForm->OkButton))->click();
  });
  Form1->LineSettingsItem()->Click();
  EXPECT_EQ(LoadLineSettings(SettingsFile().string()).Settings.Adapter, gaNone);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}
