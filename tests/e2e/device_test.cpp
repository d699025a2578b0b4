// The device simulator as its users meet it: started as a program, linked as
// COM1 in a temporary prefix, read through the link like a serial port.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Turns the clock's integer ticks into fractional seconds, the unit of all time bounds below.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Yields 256 * rounds bytes, with the value i % 256 at offset i. They include NUL, CR, LF, XON and
// XOFF, which a terminal line not set to raw could alter or swallow.
std::string AllByteValues(int rounds) {
  std::string s;
  for (int r = 0; r < rounds; ++r)
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a device is started on it. An existing file is overwritten.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that is missing reads as empty, so a comparison with a non-empty log also shows that the
// log was written.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The simulator as a child process with its standard output on a pipe.
class Device {
 public:
  // Returns as soon as the child is forked and its input written, not when the link exists. A test
  // must get a non-empty SlavePath before it opens the port.
  Device(const fs::path& prefixDir, const std::vector<std::string>& args, const std::string& stdinBytes = "") {
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The pipes take the place of standard output and input before execv, which keeps
      // descriptors 0 and 1 open in the program.
      dup2(out[1], 1);
      dup2(in[0], 0);
      // The originals must go: a child still holding the write end of its own input pipe would
      // never see the end of its input.
      close(out[0]);
      close(out[1]);
      close(in[0]);
      close(in[1]);
      // Points the device at the test's own prefix, so the link appears there. Set in the child
      // only, it does not carry over to later devices.
      setenv("PLOTIX_PREFIX", prefixDir.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(PLOTIX_DEVICE_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(PLOTIX_DEVICE_PATH, argv.data());
      // Reached only when execv failed; Wait then reports 127.
      _exit(127);
    }
    // With the parent's copy of the write end closed, a device that ends without printing a path
    // gives SlavePath an end of file at once instead of using up its five seconds.
    close(out[1]);
    close(in[0]);
    stdout_ = out[0];
    // The input is written in one call, before anything else is done with the device. It has to
    // fit in the pipe's buffer or be read by the child meanwhile; the 256 bytes used below fit.
    if (!stdinBytes.empty() && write(in[1], stdinBytes.data(), stdinBytes.size()) < 0) ADD_FAILURE() << "stdin";
    // Closing the write end is what marks the end of input for a device playing "-".
    close(in[1]);
  }
  // A test that stops at a failed ASSERT still leaves no process behind. SIGKILL gives the device
  // no chance to remove its link, which then goes with the prefix in TearDown. The check on `pid_`
  // matters because kill with -1 would address every process the user may signal.
  ~Device() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }

  // The first line of its output: the pseudo-terminal's path, printed once
  // the link is in place. Empty when it did not come within the time-out.
  std::string SlavePath() {
    // Collects the line until its line break. A partial line at the time-out or at end of file is
    // dropped, so a non-empty result is a whole path.
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    char c = 0;
    while (Clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      // Waiting in slices of 100 ms brings the loop back to its deadline check even when the
      // device stays silent.
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(stdout_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

  // Only for use before Wait has returned a status: afterwards the process is reaped and its ID
  // may belong to another one.
  void Signal(int signo) const { kill(pid_, signo); }

  // Exit status (128 + N after signal N), or nullopt if still running at the
  // time-out.
  std::optional<int> Wait(double seconds) {
    // The exit code is collected by polling, as waitpid has no time-out of its own. Tests also use
    // the nullopt result as proof that the device is still running.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // A status once collected is kept, so a repeated call returns it without asking waitpid about
    // a child that no longer exists.
    while (!status_) {
      int st = 0;
      const pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        // This also makes an exit with 143 and a death by SIGTERM look alike; tests that care look
        // at the link as well.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      } else if (Clock::now() > deadline) {
        return std::nullopt;
      } else {
        usleep(5000);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  // The read end of the device's output pipe, owned here and closed by the destructor.
  int stdout_ = -1;
  // Empty until Wait has reaped the child. The destructor takes an empty value as the sign that it
  // must kill and reap.
  std::optional<int> status_;
};

// The reading side, as a serial port user opens it: raw, no controlling tty.
class Reader {
 public:
  // Failure to open is not reported here; tests check ok() or notice that nothing can be read.
  explicit Reader(const fs::path& port) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_NONBLOCK keeps open and read from hanging on a silent line.
    fd_ = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) {
      termios t{};
      tcgetattr(fd_, &t);
      // Raw mode turns off echo, line buffering and the translation of CR and LF. Otherwise the
      // device would get its own bytes back as echo and the binary comparisons would fail.
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
    // Taken after the port is open and set up, so a delay measured from here comes out slightly
    // shorter than the one the device counts.
    opened_ = Clock::now();
  }
  ~Reader() { Close(); }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Resetting the descriptor lets a test close early and the destructor run later without closing
  // twice. Closing is an event for the device: it ends the linger or breaks off the play.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  Clock::time_point opened() const { return opened_; }

  // Reads until `count` bytes have come or the line was silent for
  // `silence` seconds; notes when each byte arrived.
  std::string Read(std::size_t count, double silence = 2.0) {
    std::string got;
    char buf[4096];
    while (got.size() < count) {
      pollfd p{fd_, POLLIN, 0};
      // The silence is counted anew for each chunk, so a slow but steady line is read to its end.
      // A hang-up without data also ends the reading.
      if (poll(&p, 1, static_cast<int>(silence * 1000)) <= 0 || (p.revents & POLLIN) == 0) break;
      // Never takes more than was asked for; bytes beyond `count` stay in the line for the next
      // call.
      const ssize_t n = read(fd_, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      // Bytes that came in one chunk share one time stamp. The list grows over all calls, so index
      // i is the i-th byte since this reader was made.
      arrivals_.insert(arrivals_.end(), static_cast<std::size_t>(n), Clock::now());
    }
    return got;
  }
  const std::vector<Clock::time_point>& arrivals() const { return arrivals_; }

 private:
  int fd_ = -1;
  Clock::time_point opened_;
  std::vector<Clock::time_point> arrivals_;
};

// Gives each test an empty prefix of its own, so links and files cannot leak between tests. The
// exit codes the tests rely on are 0 for a finished play, 1 for an unusable input or port, 2 for
// usage, 3 for a reader that left early, 4 when nobody opened the port and 5 for a missing answer.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name into this array, so it has to be a writable copy and not a
    // pointer to the literal.
    char pattern[] = "/tmp/plotix-device-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    prefix_ = pattern;
    fs::create_directories(prefix_ / "dosdevices");
  }
  void TearDown() override { fs::remove_all(prefix_); }

  // The link for port 1, which is also the port the device takes when no --port is given, as most
  // tests rely on.
  fs::path Com1() const { return prefix_ / "dosdevices" / "com1"; }
  // Writes to the same file on each call, so a second plot in one test replaces the first.
  fs::path Plot(const std::string& bytes) const {
    const fs::path p = prefix_ / "plot.HPG";
    WriteFile(p, bytes);
    return p;
  }
  // Looks at the link itself without following it. A link left behind after its pseudo-terminal is
  // gone would dangle, and a plain exists() would call it absent.
  bool Com1Exists() const { return fs::exists(fs::symlink_status(Com1())); }

  fs::path prefix_;
};

TEST_F(DeviceTest, PlaysEveryByteValueUnchangedAndRemovesItsLink) {
  const std::string bytes = AllByteValues(2);
  Device device(prefix_, {"--port", "1", "--start-delay", "0", Plot(bytes)});
  const std::string slave = device.SlavePath();
  ASSERT_FALSE(slave.empty());
  EXPECT_EQ(fs::read_symlink(Com1()), fs::path(slave));

  Reader reader(Com1());
  ASSERT_TRUE(reader.ok());
  // Asking for one byte more than was sent makes an extra byte visible; the read then ends by the
  // half second of silence.
  EXPECT_EQ(reader.Read(bytes.size() + 1, 0.5), bytes);
  EXPECT_EQ(device.Wait(0.5), std::nullopt) << "the device must keep the line up while the port is open";
  reader.Close();

  // Closing the port is what lets the device finish, so the reader must be closed before this
  // wait.
  EXPECT_EQ(device.Wait(3), 0);
  EXPECT_FALSE(Com1Exists());
}

// A rate and the number of bytes to play at it; the byte counts keep each run below half a second
// in theory.
struct RateCase {
  long baud;
  std::size_t bytes;
  friend std::ostream& operator<<(std::ostream& os, const RateCase& c) {
    return os << c.bytes << " bytes at " << c.baud;
  }
};

class DeviceRateTest : public DeviceTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(DeviceRateTest, PacesTenBitTimesPerByte) {
  const RateCase c = GetParam();
  const std::string bytes(c.bytes, 'x');
  Device device(prefix_, {"--baud", std::to_string(c.baud), "--start-delay", "0", Plot(bytes)});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  // Has to be an ASSERT: after a short read, `arrivals()` could be empty and front() and back()
  // below would be invalid.
  ASSERT_EQ(reader.Read(bytes.size()), bytes);

  // Between the first and the last byte lie bytes - 1 intervals of ten bits: 400 bytes at 9600
  // bit/s give 399 * 10 / 9600 = 0.416 s, accepted from 0.353 to 0.590 s.
  const double expected = static_cast<double>(c.bytes - 1) * 10 / static_cast<double>(c.baud);
  const double seen = Seconds(reader.arrivals().back() - reader.arrivals().front());
  EXPECT_GT(seen, expected * 0.85) << "too fast for " << c.baud << " bit/s";
  EXPECT_LT(seen, expected * 1.3 + 0.05) << "too slow for " << c.baud << " bit/s";
}

INSTANTIATE_TEST_SUITE_P(Rates, DeviceRateTest,
                         ::testing::Values(RateCase{9600, 400}, RateCase{38400, 1600}, RateCase{115200, 3000}));

// The frame of each byte: start bit, data bits, parity bit, stop bits.
struct FrameCase {
  // Also becomes part of the test's name, hence "1p5" for 1.5: a dot is not allowed there.
  const char* name;
  std::vector<std::string> args;
  // One start bit plus data, parity and stop bits: 1 + 7 + 1 + 2 = 11 for Even7Stop2, and 1 + 8 +
  // 0 + 1.5 = 10.5 for None8Stop1p5.
  double bitsPerByte;
  friend std::ostream& operator<<(std::ostream& os, const FrameCase& c) { return os << c.name; }
};

class DeviceFrameTest : public DeviceTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(DeviceFrameTest, PacesTheBitTimesOfTheFrame) {
  const FrameCase& c = GetParam();
  const std::string bytes(600, 'x');
  std::vector<std::string> args = {"--baud", "9600", "--start-delay", "0"};
  // The case's options follow the common ones, and the input file is added last.
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(Plot(bytes));
  Device device(prefix_, args);
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  ASSERT_EQ(reader.Read(bytes.size()), bytes);
  // With 11 bits, 599 * 11 / 9600 = 0.686 s, so the lower bound is 0.652 s. A device that kept to
  // ten bits would need 0.624 s and fail as too fast.
  const double expected = (bytes.size() - 1) * c.bitsPerByte / 9600;
  const double seen = Seconds(reader.arrivals().back() - reader.arrivals().front());
  // The schedule never runs ahead, so the lower bound is close; the upper
  // one leaves room for a busy machine.
  EXPECT_GT(seen, expected * 0.95) << "too fast";
  EXPECT_LT(seen, expected * 1.3 + 0.05) << "too slow";
}

INSTANTIATE_TEST_SUITE_P(Frames, DeviceFrameTest,
                         ::testing::Values(FrameCase{"Even7Stop2", {"--data-bits", "7", "--parity", "even", "--stop-bits", "2"}, 11},
                                           FrameCase{"Odd8Stop1", {"--parity", "odd"}, 11},
                                           FrameCase{"None8Stop1p5", {"--stop-bits", "1.5"}, 10.5},
                                           FrameCase{"None8Stop2", {"--stop-bits", "2"}, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, SevenDataBitsLeaveOutTheEighth) {
  const std::string bytes = AllByteValues(1);
  Device device(prefix_, {"--data-bits", "7", "--start-delay", "0", Plot(bytes)});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  std::string expected = bytes;
  // Clearing the top bit maps 0x80 to 0x00 and 0xFF to 0x7F, so the second half of the expected
  // data repeats the first. The number of bytes stays 256.
  for (char& b : expected) b = static_cast<char>(b & 0x7F);
  EXPECT_EQ(reader.Read(bytes.size()), expected);
}

// XOFF from the reader stops the sending, XON lets it go on; without
// --flow xonxoff they are bytes like any other.
TEST_F(DeviceTest, XoffStopsTheSendingUntilXon) {
  const std::string bytes(3000, 'y');
  Device device(prefix_, {"--flow", "xonxoff", "--start-delay", "0", Plot(bytes)});
  ASSERT_FALSE(device.SlavePath().empty());
  // Opened directly instead of through Reader, because this test reads for fixed spans of time,
  // while Reader::Read stops at a count or at a silence.
  const int port = open(Com1().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(port, 0);
  termios t{};
  tcgetattr(port, &t);
  cfmakeraw(&t);
  tcsetattr(port, TCSANOW, &t);
  // Keeps reading until the time is up, even through silence. The 20 ms poll bounds how far it
  // overruns.
  const auto readFor = [&](double seconds) {
    std::string got;
    char buf[4096];
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      pollfd p{port, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(port, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      }
    }
    return got;
  };
  std::string got = readFor(0.1);
  // These two checks make sure the XOFF falls into the middle of the play: some bytes have come,
  // but fewer than half.
  ASSERT_GT(got.size(), 0u);
  ASSERT_LT(got.size(), bytes.size() / 2);
  // 0x13 is XOFF; 0x11 further down is XON.
  ASSERT_EQ(write(port, "\x13", 1), 1);
  got += readFor(0.1);  // what was on its way
  const std::size_t atXoff = got.size();
  EXPECT_EQ(readFor(0.5), "") << "bytes came while stopped";
  ASSERT_EQ(write(port, "\x11", 1), 1);
  got += readFor(1.5);
  // Comparing the whole text shows that the stop neither lost nor repeated a byte.
  EXPECT_EQ(got, bytes);
  // Had all bytes come before the stop, the silence checked above would prove nothing.
  EXPECT_LT(atXoff, bytes.size());
  close(port);
  EXPECT_EQ(device.Wait(3), 0);
}

// As an instrument that asks a plotter: after each output instruction the
// sending stops until an answer ended by CR comes back. A query ends at its
// `;` or where the next instruction begins (the lower-case "oi" here).
TEST_F(DeviceTest, AwaitsEachAnswerBeforeGoingOn) {
  const fs::path answers = prefix_ / "answers.txt";
  Device device(prefix_, {"--start-delay", "0", "--await-answers", "--answers", answers.string(),
                          Plot("IN;OP;PA1,1;oiPA2,2;OS;")});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  ASSERT_TRUE(reader.ok());
  // An ASSERT inside the lambda leaves only the lambda, so the test itself runs on after a failed
  // write.
  auto send = [&](const std::string& bytes) {
    ASSERT_EQ(write(reader.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  // The count of 100 is more than can come, so each of these reads ends by silence and returns
  // just what the device was willing to send.
  EXPECT_EQ(reader.Read(100, 0.5), "IN;OP;");
  send("603,521,");  // half an answer: the sending still waits
  EXPECT_EQ(reader.Read(100, 0.3), "");
  send("10603,7721\r");
  // The device stops after "oi" although no semicolon follows, because the P of the next
  // instruction ends the query.
  EXPECT_EQ(reader.Read(100, 0.5), "PA1,1;oi");
  send("7475A\r");
  EXPECT_EQ(reader.Read(100, 0.5), "PA2,2;OS;");
  EXPECT_EQ(device.Wait(0.3), std::nullopt) << "the last query is awaited too";
  send("24\r");
  reader.Close();
  EXPECT_EQ(device.Wait(3), 0);
  // One line per query: the instruction in upper case even where the plot had "oi", then the
  // answer without its CR. The two halves sent separately appear joined.
  EXPECT_EQ(ReadFile(answers), "OP 603,521,10603,7721\nOI 7475A\nOS 24\n");
}

TEST_F(DeviceTest, ReportsAMissingAnswerAndGoesOn) {
  const fs::path answers = prefix_ / "answers.txt";
  Device device(prefix_, {"--start-delay", "0", "--await-answers", "--answer-timeout", "300",
                          "--answers", answers.string(), Plot("IN;OP;PA1,1;")});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  ASSERT_TRUE(reader.ok());
  // The silence allowed must be longer than the 300 ms answer time-out, or the read would end
  // during the wait and miss the rest.
  EXPECT_EQ(reader.Read(100, 1.0), "IN;OP;PA1,1;");
  const auto& at = reader.arrivals();
  // Six bytes of "IN;OP;" and six of "PA1,1;". The indices used next are valid only if all twelve
  // came.
  ASSERT_EQ(at.size(), 12u);
  // Byte 5 is the semicolon of "OP;" and byte 6 the P after it, so this gap is the wait for the
  // answer. The bound lies 50 ms below the time-out to allow for late reading.
  EXPECT_GE(Seconds(at[6] - at[5]), 0.25) << "the sending did not wait for the answer";
  reader.Close();
  // A missing answer does not stop the play, but it shows in the exit status and as "-" in the
  // log.
  EXPECT_EQ(device.Wait(3), 5);
  EXPECT_EQ(ReadFile(answers), "OP -\n");
}

// As an adapter: it answers ++ver and ++addr, the instrument stays silent
// until the adapter listens at its address, and answers are read from the
// bus data as the adapter unescapes it.
TEST_F(DeviceTest, AsAnAdapterPlaysOnceItListensAtTheInstrumentsAddress) {
  const fs::path answers = prefix_ / "answers.txt";
  Device device(prefix_, {"--start-delay", "0", "--adapter", "prologix", "--await-answers",
                          "--answers", answers.string(), Plot("IN;OS;PA1,1;OI;")});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  ASSERT_TRUE(reader.ok());
  auto send = [&](const std::string& bytes) {
    ASSERT_EQ(write(reader.fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  // Only ++ver is answered. rfind with position 0 tests for the beginning of the reply, so an
  // answer to ++savecfg would fail it, while the version number is left open.
  send("++savecfg 0\n++ver\n");
  EXPECT_EQ(
      reader.Read(100, 0.5).rfind("plotix-device Prologix-compatible GPIB adapter version ", 0),
      0u);
  send("++mode 0\n++addr 7\n");  // another address: the instrument stays silent
  EXPECT_EQ(reader.Read(100, 0.5), "");
  // Without a number ++addr asks for the current address. It is ended by CR here and by LF
  // elsewhere, so both line ends are exercised.
  send("++addr\r");
  EXPECT_EQ(reader.Read(100, 0.5), "7\r\n");
  // No --gpib-address was given, so this also shows that the instrument's default address is 5.
  send("++addr 5\n");
  EXPECT_EQ(reader.Read(100, 0.5), "IN;OS;");
  send("24\r\n");  // an unescaped CR ends the message: no answer's CR yet
  EXPECT_EQ(reader.Read(100, 0.3), "");
  send("\x1B\r\n");  // the escaped CR is the answer's
  EXPECT_EQ(reader.Read(100, 0.5), "PA1,1;OI;");
  // On the bus this is "a+b", one ESC, "c" and the CR that ends the answer: each ESC makes the
  // next byte plain data. The literal is split before "c", which would otherwise be read as
  // another hex digit of the escape.
  send(
      "a\x1B+b\x1B\x1B"
      "c\x1B\r\n");
  reader.Close();
  EXPECT_EQ(device.Wait(3), 0);
  EXPECT_EQ(ReadFile(answers),
            "OS 24\nOI a+b\x1B"
            "c\n");
}

TEST_F(DeviceTest, AsAnAdapterInListenOnlyModeTakesAnyAddress) {
  Device device(prefix_, {"--start-delay", "0", "--adapter", "prologix", "--gpib-address", "12",
                          Plot("IN;PA1,1;")});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  ASSERT_TRUE(reader.ok());
  // The instrument sits at address 12 and no ++addr is sent, so it stays silent until listen-only
  // mode makes the address irrelevant.
  ASSERT_EQ(write(reader.fd(), "++mode 0\n", 9), 9);
  EXPECT_EQ(reader.Read(100, 0.5), "");  // a device at address 0
  ASSERT_EQ(write(reader.fd(), "++lon 1\n", 8), 8);
  EXPECT_EQ(reader.Read(100, 0.5), "IN;PA1,1;");
  reader.Close();
  EXPECT_EQ(device.Wait(3), 0);
}

// The offset is the index of the byte that is held back, which equals the number of bytes sent
// before the pause.
struct PauseCase {
  std::vector<std::pair<std::size_t, int>> pauses;  // offset, ms
  friend std::ostream& operator<<(std::ostream& os, const PauseCase& c) {
    for (const auto& [offset, ms] : c.pauses) os << offset << ":" << ms << " ";
    return os;
  }
};

class DevicePauseTest : public DeviceTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(DevicePauseTest, FallsSilentBeforeEachChosenOffsetOnly) {
  const PauseCase c = GetParam();
  const std::string bytes = AllByteValues(1);
  std::vector<std::string> args{"--start-delay", "0"};
  for (const auto& [offset, ms] : c.pauses) {
    args.push_back("--pause");
    args.push_back(std::to_string(offset) + ":" + std::to_string(ms));
  }
  args.push_back(Plot(bytes));
  Device device(prefix_, args);
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  // Read's default silence of 2 s is well above the longest pause of 500 ms, so a pause does not
  // cut the reading short.
  ASSERT_EQ(reader.Read(bytes.size()), bytes);

  const auto& at = reader.arrivals();
  for (std::size_t i = 1; i < at.size(); ++i) {
    const double gap = Seconds(at[i] - at[i - 1]);
    // Pauses at the same offset add up: 255:250 given twice must hold byte 255 back for 500 ms.
    int pausedMs = 0;
    for (const auto& [offset, ms] : c.pauses)
      if (offset == i) pausedMs += ms;
    if (pausedMs > 0) {
      EXPECT_GT(gap, pausedMs / 1000.0 - 0.02) << "no pause before byte " << i;
    } else {
      // The limit of 150 ms lies below the shortest pause in the table, 250 ms, so a pause at a
      // wrong offset cannot slip through.
      EXPECT_LT(gap, 0.15) << "unexpected pause before byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pauses, DevicePauseTest,
                         ::testing::Values(PauseCase{{{100, 400}}}, PauseCase{{{1, 300}, {200, 300}}},
                                           PauseCase{{{255, 250}, {255, 250}}}));

class DeviceStartDelayTest : public DeviceTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeviceStartDelayTest, FirstByteFollowsTheOpenAfterTheDelay) {
  const int delayMs = GetParam();
  Device device(prefix_, {"--start-delay", std::to_string(delayMs), Plot("SP\r")});
  ASSERT_FALSE(device.SlavePath().empty());
  // The delay counts from the open, not from the start of the program.
  usleep(300'000);
  Reader reader(Com1());
  ASSERT_EQ(reader.Read(3), "SP\r");
  const double waited = Seconds(reader.arrivals().front() - reader.opened());
  // After the 300 ms sleep above, a 250 ms delay counted from the program's start would already be
  // over and the byte would come at once. The 5 ms allowance covers the time stamp being taken
  // just after the open.
  EXPECT_GT(waited, delayMs / 1000.0 - 0.005);
  EXPECT_LT(waited, delayMs / 1000.0 + 0.3);
}

INSTANTIATE_TEST_SUITE_P(Delays, DeviceStartDelayTest, ::testing::Values(0, 250, 700));

// The word TRAILER_FILE in `args` stands for a file whose path is known only once the test's
// prefix exists.
struct TrailerCase {
  std::vector<std::string> args;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& os, const TrailerCase& c) {
    for (const std::string& a : c.args) os << a << " ";
    return os;
  }
};

class DeviceTrailerTest : public DeviceTest, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P(DeviceTrailerTest, SendsTheTrailerAfterTheFile) {
  // A copy, since the placeholder is replaced in it.
  TrailerCase c = GetParam();
  // The length is given because the bytes include a NUL, at which a plain literal would be cut
  // off.
  WriteFile(prefix_ / "trailer.bin", std::string("\r\n\0\xff", 4));
  for (std::string& a : c.args)
    if (a == "TRAILER_FILE") a = prefix_ / "trailer.bin";
  std::vector<std::string> args{"--start-delay", "0"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(Plot("PA1,2;SP\r"));
  Device device(prefix_, args);
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  EXPECT_EQ(reader.Read(100, 0.4), "PA1,2;SP\r" + c.expected);
}

// The doubled backslashes reach the device as single ones, so it is the device that decodes the
// escapes. The second case gives seven bytes: "IN;", NUL, 0xFF, a tab and a backslash, with hex
// digits in either case. Repeated options are joined in their order.
INSTANTIATE_TEST_SUITE_P(
    Trailers, DeviceTrailerTest,
    ::testing::Values(TrailerCase{{"--trailer", "\\n"}, "\n"},
                      TrailerCase{{"--trailer", "IN;\\x00\\xFf\\t\\\\"}, std::string("IN;\0\xff\t\\", 7)},
                      TrailerCase{{"--trailer-file", "TRAILER_FILE"}, std::string("\r\n\0\xff", 4)},
                      TrailerCase{{"--trailer", "a", "--trailer", "b"}, "ab"}));

TEST_F(DeviceTest, PlaysStandardInput) {
  const std::string bytes = AllByteValues(1);
  // The bytes go through the pipe to the device's standard input, which "-" names as the input.
  Device device(prefix_, {"--start-delay", "0", "-"}, bytes);
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  EXPECT_EQ(reader.Read(bytes.size() + 1, 0.4), bytes);
}

TEST_F(DeviceTest, WithoutLinkOnlyNamesThePseudoTerminal) {
  Device device(prefix_, {"--no-link", "--start-delay", "0", Plot("SP\r")});
  const std::string slave = device.SlavePath();
  ASSERT_FALSE(slave.empty());
  EXPECT_FALSE(Com1Exists());
  // With no link to follow, the reader opens the path the device printed.
  Reader reader(slave);
  EXPECT_EQ(reader.Read(3), "SP\r");
  reader.Close();
  EXPECT_EQ(device.Wait(3), 0);
}

// What comN was before the device ran, and how the device ends.
struct RestoreCase {
  const char* name;
  // The link's former target; nullopt means there was no link at all.
  std::optional<std::string> previousTarget;
  int signal;  // 0: plays to the end
  // As Wait reports it, with 128 + N for an ending by signal N.
  int exitStatus;
  friend std::ostream& operator<<(std::ostream& os, const RestoreCase& c) { return os << c.name; }
};

class DeviceRestoreTest : public DeviceTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(DeviceRestoreTest, PutsThePreviousLinkBack) {
  const RestoreCase c = GetParam();
  // The target need not exist, which allows the dangling cases.
  if (c.previousTarget) fs::create_symlink(*c.previousTarget, Com1());
  Device device(prefix_, {"--start-delay", "0", Plot("SP\r")});
  const std::string slave = device.SlavePath();
  ASSERT_FALSE(slave.empty());
  // Confirms that the device has replaced the old link, without which finding the old target at
  // the end would mean nothing.
  ASSERT_EQ(fs::read_symlink(Com1()), fs::path(slave));
  // In these cases nobody opens the port, so the signal meets a device still waiting for its
  // reader.
  if (c.signal != 0) {
    device.Signal(c.signal);
  } else {
    // The reader lives only in this block; leaving it closes the port, and the device can finish.
    Reader reader(Com1());
    ASSERT_EQ(reader.Read(3), "SP\r");
  }
  EXPECT_EQ(device.Wait(3), c.exitStatus);
  if (c.previousTarget) {
    // read_symlink returns the stored target without following it, so a dangling link is compared
    // like any other.
    EXPECT_EQ(fs::read_symlink(Com1()), fs::path(*c.previousTarget));
  } else {
    EXPECT_FALSE(Com1Exists());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DeviceRestoreTest,
    ::testing::Values(RestoreCase{"none_played", std::nullopt, 0, 0},
                      RestoreCase{"serial_played", "/dev/ttyS0", 0, 0},
                      RestoreCase{"dangling_played", "/nonexistent/tty", 0, 0},
                      RestoreCase{"none_sigterm", std::nullopt, SIGTERM, 128 + SIGTERM},
                      RestoreCase{"serial_sigint", "/dev/ttyS0", SIGINT, 128 + SIGINT},
                      RestoreCase{"dangling_sighup", "/nonexistent/tty", SIGHUP, 128 + SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, LeavesAComNThatIsNoLinkAlone) {
  WriteFile(Com1(), "not a link");
  Device device(prefix_, {Plot("SP\r")});
  // SlavePath is not asked for, as the device is expected to give up before there is a link. The
  // file's content is then checked to be untouched.
  EXPECT_EQ(device.Wait(3), 1);
  EXPECT_EQ(ReadFile(Com1()), "not a link");
}

TEST_F(DeviceTest, UnreadableInputIsAnErrorBeforeAnyLink) {
  // The input file is never written, so the device fails on it while the port is still untouched.
  Device device(prefix_, {(prefix_ / "missing.HPG").string()});
  EXPECT_EQ(device.Wait(3), 1);
  EXPECT_FALSE(Com1Exists());
}

TEST_F(DeviceTest, ReaderLeavingEarlyEndsThePlay) {
  const std::string bytes(2000, 'z');  // about 2 s at 9600 bit/s
  Device device(prefix_, {"--baud", "9600", "--start-delay", "0", Plot(bytes)});
  ASSERT_FALSE(device.SlavePath().empty());
  {
    // The reader's scope ends after ten bytes, which closes the port in the middle of the play.
    Reader reader(Com1());
    ASSERT_EQ(reader.Read(10), std::string(10, 'z'));
  }
  const auto closed = Clock::now();
  EXPECT_EQ(device.Wait(3), 3);
  // About 2 s of data were still to come, so ending within one second shows that the close broke
  // off the play and not the end of the data.
  EXPECT_LT(Seconds(Clock::now() - closed), 1.0);
  EXPECT_FALSE(Com1Exists());
}

// The port as its number or its name, as users write it.
TEST_F(DeviceTest, PortIsTakenAsANumberOrAsCOMn) {
  // Each spelling must lead to the same link, com1. The devices run one after another, and each
  // must have removed its link before the next starts.
  for (const std::vector<std::string>& port : {std::vector<std::string>{"--port", "1"},
                                               {"--port", "COM1"},
                                               {"--port", "com1"},
                                               {"--port=COM1"}}) {
    SCOPED_TRACE(port.back());
    std::vector<std::string> args = port;
    // Nobody opens the port here, so the short time-out ends each round, with status 4.
    for (const std::string a : {"--open-timeout", "300"}) args.push_back(a);
    args.push_back(Plot("SP\r"));
    Device device(prefix_, args);
    const std::string slave = device.SlavePath();
    ASSERT_FALSE(slave.empty());
    EXPECT_EQ(fs::read_symlink(Com1()), fs::path(slave));
    EXPECT_EQ(device.Wait(3), 4);
    EXPECT_FALSE(Com1Exists());
  }
}

TEST_F(DeviceTest, GivesUpWhenNobodyOpensThePort) {
  // The time-out is in milliseconds; Wait's three seconds leave ample room for it.
  Device device(prefix_, {"--open-timeout", "300", Plot("SP\r")});
  ASSERT_FALSE(device.SlavePath().empty());
  EXPECT_EQ(device.Wait(3), 4);
  EXPECT_FALSE(Com1Exists());
}

TEST_F(DeviceTest, LingerBoundsTheWaitForTheReaderToClose) {
  Device device(prefix_, {"--start-delay", "0", "--linger", "200", Plot("SP\r")});
  ASSERT_FALSE(device.SlavePath().empty());
  Reader reader(Com1());
  ASSERT_EQ(reader.Read(3), "SP\r");
  // The reader is still open at this point. Without --linger the device would keep the line up;
  // with it, it ends after 200 ms and counts the play as complete.
  EXPECT_EQ(device.Wait(3), 0);
  EXPECT_FALSE(Com1Exists());
}

TEST_F(DeviceTest, LoopPlaysAgainForEachOpenWithoutStaleBytes) {
  const std::string bytes = AllByteValues(1);
  Device device(prefix_, {"--loop", "--start-delay", "0", "--baud", "9600", Plot(bytes)});
  ASSERT_FALSE(device.SlavePath().empty());
  {
    // Leaves after a part: what was sent and not read must not reach the next reader.
    Reader first(Com1());
    ASSERT_EQ(first.Read(50), bytes.substr(0, 50));
    // At 9600 bit/s about 48 more bytes are sent in these 50 ms, so there is unread data in the
    // line when the first reader leaves.
    usleep(50'000);
  }
  for (int round = 0; round < 2; ++round) {
    // Gives the device time to notice that the last reader has gone before the next one opens the
    // port.
    usleep(50'000);
    Reader next(Com1());
    // Stale bytes would stand in front of the expected ones and a second play would follow them;
    // reading one byte beyond the plot's length catches either.
    EXPECT_EQ(next.Read(bytes.size() + 1, 0.5), bytes) << "round " << round;
  }
  // With --loop the device has no end of its own, so a signal has to stop it.
  ASSERT_EQ(device.Wait(0.2), std::nullopt);
  device.Signal(SIGTERM);
  EXPECT_EQ(device.Wait(3), 128 + SIGTERM);
  EXPECT_FALSE(Com1Exists());
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // PLOT stands for a plot file
  friend std::ostream& operator<<(std::ostream& os, const UsageCase& c) { return os << c.name; }
};

class DeviceUsageTest : public DeviceTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(DeviceUsageTest, RefusesBadCommandLinesWithoutTouchingThePort) {
  // A copy, so that PLOT can be replaced by the path of a real file. The refusal then cannot come
  // from a missing input.
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args)
    if (a == "PLOT") a = Plot("PA1,1;SP\r");
  Device device(prefix_, args);
  // Every bad command line must end with 2, the status for usage errors, and not with 1 or by
  // waiting for a reader.
  EXPECT_EQ(device.Wait(3), 2);
  EXPECT_FALSE(Com1Exists());
}

// Several cases sit right at a limit. The plot has nine bytes, offsets 0 to 8, so a pause at
// offset 9 is already beyond the data; COM257 and GPIB address 31 are refused as out of range.
// "1\nCOM2" checks that a valid start does not excuse what follows a line break.
INSTANTIATE_TEST_SUITE_P(
    BadArgs, DeviceUsageTest,
    ::testing::Values(UsageCase{"no_input", {}}, UsageCase{"two_inputs", {"PLOT", "PLOT"}},
                      UsageCase{"zero_baud", {"--baud", "0", "PLOT"}},
                      UsageCase{"baud_with_junk", {"--baud", "38400x", "PLOT"}},
                      UsageCase{"missing_value", {"PLOT", "--baud"}},
                      UsageCase{"pause_without_colon", {"--pause", "12", "PLOT"}},
                      UsageCase{"pause_negative", {"--pause", "1:-5", "PLOT"}},
                      UsageCase{"pause_beyond_data", {"--pause", "9:10", "PLOT"}},
                      UsageCase{"port_zero", {"--port", "0", "PLOT"}},
                      UsageCase{"port_com0", {"--port", "COM0", "PLOT"}},
                      UsageCase{"port_com257", {"--port", "COM257", "PLOT"}},
                      UsageCase{"port_with_line_break", {"--port", "1\nCOM2", "PLOT"}},
                      UsageCase{"bad_escape", {"--trailer", "\\q", "PLOT"}},
                      UsageCase{"short_hex", {"--trailer", "\\x4", "PLOT"}},
                      UsageCase{"unknown_option", {"--colour", "red", "PLOT"}},
                      UsageCase{"six_data_bits", {"--data-bits", "6", "PLOT"}},
                      UsageCase{"mark_parity", {"--parity", "mark", "PLOT"}},
                      UsageCase{"three_stop_bits", {"--stop-bits", "3", "PLOT"}},
                      UsageCase{"rts_cts_on_a_pty", {"--flow", "rtscts", "PLOT"}},
                      UsageCase{"dtr_dsr_on_a_pty", {"--flow", "dtrdsr", "PLOT"}},
                      UsageCase{"answers_without_awaiting", {"--answers", "log.txt", "PLOT"}},
                      UsageCase{"unknown_adapter", {"--adapter", "ni", "PLOT"}},
                      UsageCase{"gpib_address_31",
                                {"--adapter", "prologix", "--gpib-address", "31", "PLOT"}},
                      UsageCase{"negative_answer_timeout",
                                {"--await-answers", "--answer-timeout", "-1", "PLOT"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
