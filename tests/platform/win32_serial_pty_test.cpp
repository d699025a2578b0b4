// Serial ports on real pseudo-terminals: the slave stands in for COM5 through
// a link in a temporary prefix; the test plays the far end on the master.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Exercises the Win32 serial calls on a pseudo-terminal: the port is opened on the slave while the
// test reads and writes the master. The fixture creates the pair, links the COM name to the slave
// and opens it for overlapped I/O, so a test starts with a working port. An operation that returns
// false with ERROR_IO_PENDING finishes later through its OVERLAPPED and that structure's event,
// and must have ended before the structure is used again. Tests that close the port or the master
// early reset the member, which tells TearDown to leave it alone.
constexpr int kPort = 5;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// Every byte value, then the sequences that look like the tty's marks.
std::string AwkwardBytes(std::size_t rounds) {
  std::string bytes;
  for (std::size_t r = 0; r < rounds; ++r)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  // The length is given because the sequence contains NULs. It mixes complete, doubled and broken
  // marks, and since it ends in FF and starts with FF 00, each repetition also forms a new
  // sequence across the join.
  const std::string marks("\377\0\377\377\0\0\377\377\377\0\x41\377", 12);
  for (int i = 0; i < 64; ++i) bytes += marks;
  return bytes;
}

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/plotix-pty-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    prefix_ = dir;
    fs::create_directories(prefix_ / "dosdevices");
    ::setenv("PLOTIX_PREFIX", prefix_.c_str(), 1);

    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    // The slave cannot be opened until the master has been unlocked, so this comes before Open.
    ASSERT_EQ(::unlockpt(master_), 0);
    // ptsname may return a static buffer that its next call overwrites; assigning to the string
    // copies it at once.
    slave_ = ::ptsname(master_);
    // The link must exist before Open, because the COM name is resolved through it.
    fs::create_symlink(slave_, prefix_ / "dosdevices" / ("com" + std::to_string(kPort)));
    // A manual-reset event stays signalled after a wait, so a test can wait on it first and then
    // still ask GetOverlappedResult about the same operation.
    event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ov_.hEvent = event_;
    port_ = Open();
    ASSERT_NE(port_, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  }

  void TearDown() override {
    // The port goes before the event, because closing it ends pending operations and signals the
    // event named in their OVERLAPPED.
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    if (event_ != 0) CloseHandle(event_);
    if (master_ >= 0) ::close(master_);
    ::unsetenv("PLOTIX_PREFIX");
    std::error_code ignored;
    fs::remove_all(prefix_, ignored);
  }

  static HANDLE Open() {
    return CreateFileA(("COM" + std::to_string(kPort)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, 0);
  }

  // An interval of MAXDWORD with a constant of 5000 lets a read wait up to five seconds for its
  // full count; with a constant of 0 it returns at once with whatever is queued. Three zeros mean
  // no time-out at all. The write constant is fixed so that a stalled far end cannot hold a write
  // for ever.
  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    t.WriteTotalTimeoutConstant = 5000;
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
  }

  void SetRate(DWORD rate) {
    DCB dcb{};
    // Start from the current state so that flow control and the other fields stay as they are.
    ASSERT_TRUE(GetCommState(port_, &dcb));
    dcb.BaudRate = rate;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port_, &dcb)) << "error " << GetLastError();
  }

  // The far end sends; waits for the master to take everything.
  void SendFromFarEnd(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      // A failed assertion returns from this helper only, not from the test. On a sender thread
      // that ends the thread, so the later join still returns.
      ASSERT_GT(n, 0) << std::strerror(errno);
      // write may accept only part of the data; the next round continues after the bytes already
      // taken.
      done += static_cast<std::size_t>(n);
    }
  }

  // The far end receives `count` bytes, or what came within `limit`.
  std::string ReceiveAtFarEnd(std::size_t count, milliseconds limit = milliseconds(5000)) {
    std::string got;
    const auto end = Clock::now() + limit;
    while (got.size() < count && Clock::now() < end) {
      // Polling in slices of 50 ms lets the loop check the limit even when nothing arrives.
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      // A read takes whatever is there, up to the buffer size, so the result can be longer than
      // count; callers that compare it exactly thereby notice surplus bytes.
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // One overlapped read, waited for to its end.
  std::string ReadPort(DWORD count, DWORD* error = nullptr) {
    std::string buf(count, '\0');
    DWORD got = 0;
    BOOL ok = ReadFile(port_, buf.data(), count, &got, &ov_);
    // TRUE blocks until the operation ends. A read satisfied at once has already returned true and
    // skips this.
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(port_, &ov_, &got, TRUE);
    // The error code is fetched before any other call can replace it.
    if (error != nullptr) *error = ok ? 0 : GetLastError();
    // A failed read and one that timed out with nothing both return an empty string; only the
    // error tells them apart.
    buf.resize(ok ? got : 0);
    return buf;
  }

  fs::path prefix_;
  int master_ = -1;
  std::string slave_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = 0;
  // The port writes to this structure when an operation completes, so it has to stay in place
  // until then; as a member it outlives the test body.
  OVERLAPPED ov_{};
};

// --- Bytes both ways --------------------------------------------------------

class PtyTransfer : public PtyPort, public ::testing::WithParamInterface<DWORD> {};

TEST_P(PtyTransfer, EveryByteValueArrivesUnchangedInBothDirections) {
  SetRate(GetParam());
  SetTimeouts(MAXDWORD, 0, 5000);
  // 16 rounds of 256 values plus 64 times 12 mark bytes make 4864 bytes.
  const std::string payload = AwkwardBytes(16);

  // The sender needs its own thread because its writes may block until the port drains the
  // pseudo-terminal, while this thread is waiting in the read.
  std::thread farEnd([&] { SendFromFarEnd(payload); });
  const std::string received = ReadPort(static_cast<DWORD>(payload.size()));
  farEnd.join();
  EXPECT_EQ(received.size(), payload.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of binary bytes.
  EXPECT_TRUE(received == payload) << "port received changed bytes";

  std::string echoed;
  std::thread reader([&] { echoed = ReceiveAtFarEnd(payload.size()); });
  OVERLAPPED wov{};
  wov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  BOOL ok = WriteFile(port_, payload.data(), static_cast<DWORD>(payload.size()), &written, &wov);
  if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(port_, &wov, &written, TRUE);
  // The reader thread fills echoed, so it must be joined before the string is looked at.
  reader.join();
  CloseHandle(wov.hEvent);
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, payload.size());
  EXPECT_TRUE(echoed == payload) << "far end received " << echoed.size() << " bytes, changed";
}

INSTANTIATE_TEST_SUITE_P(Rates, PtyTransfer, ::testing::Values(38400u, 921600u),
                         [](const auto& info) { return std::to_string(info.param); });

// Nobody reads while the far end sends more than the queue asked for. With
// flow control the port stops draining the driver at the queue's size, so
// that the handshake can act (a pseudo-terminal's far end simply waits);
// without it the port goes on draining into its queue, as nothing else could
// keep the bytes. Either way every byte is read afterwards, in order.
struct FullQueueCase {
  const char* name;
  bool rtsCts;
  bool drainedWhole;  // the whole payload waits in the port's queue
};
void PrintTo(const FullQueueCase& c, std::ostream* os) { *os << c.name; }
class PtyFullQueue : public PtyPort, public ::testing::WithParamInterface<FullQueueCase> {};

TEST_P(PtyFullQueue, NobodyReadingLosesNoByte) {
  const FullQueueCase& c = GetParam();
  // The queue size is set before the flow control, as it is the level at which a port with a
  // handshake stops draining.
  ASSERT_TRUE(SetupComm(port_, 8192, 2048));
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  if (c.rtsCts) {
    // The RTS control field is two bits wide and must be cleared first: an old value of enable (1)
    // combined with handshake (2) would become toggle (3).
    dcb.Flags = (dcb.Flags & ~(3u << DCB_fRtsControlShift)) | DCB_fOutxCtsFlow |
                (RTS_CONTROL_HANDSHAKE << DCB_fRtsControlShift);
  }
  ASSERT_TRUE(SetCommState(port_, &dcb)) << "error " << GetLastError();
  std::string payload;
  // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so a lost or
  // doubled byte shifts everything after it and shows up in the comparison.
  for (int i = 0; i < 200000; ++i) payload.push_back(static_cast<char>((i * 7) & 0xFF));
  std::thread farEnd([&] { SendFromFarEnd(payload); });
  // Let the port fill its queue while nobody reads, until it stops growing.
  COMSTAT stat{};
  DWORD errors = 0;
  DWORD before = 0;
  const auto end = Clock::now() + milliseconds(3000);
  // Sampling ends when the whole payload is queued, when two samples agree at 8192 bytes or more,
  // or after three seconds. The test on before keeps a slow start, with two equal low samples,
  // from being taken for a full queue.
  do {
    before = stat.cbInQue;
    std::this_thread::sleep_for(milliseconds(200));
    ASSERT_TRUE(ClearCommError(port_, &errors, &stat));
    EXPECT_EQ(errors, 0u);
  } while (stat.cbInQue < payload.size() && (stat.cbInQue != before || before < 8192) &&
           Clock::now() < end);
  EXPECT_GE(stat.cbInQue, 8192u);
  if (c.drainedWhole) {
    EXPECT_EQ(stat.cbInQue, payload.size());
  } else {
    // Half of the payload is 100000 bytes, far above the 8192 asked for, which leaves room for the
    // queue to overshoot a little.
    EXPECT_LT(stat.cbInQue, payload.size() / 2) << "the far end should be held back";
  }
  SetTimeouts(MAXDWORD, 0, 5000);
  const std::string received = ReadPort(static_cast<DWORD>(payload.size()));
  // With flow control the sender is blocked until the port is read, so joining before ReadPort
  // would never return.
  farEnd.join();
  EXPECT_TRUE(received == payload) << "got " << received.size() << " of " << payload.size();
  ASSERT_TRUE(ClearCommError(port_, &errors, &stat));
  EXPECT_EQ(errors, 0u);
}

INSTANTIATE_TEST_SUITE_P(Flow, PtyFullQueue,
                         ::testing::Values(FullQueueCase{"RtsCts", true, false},
                                           FullQueueCase{"None", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Read time-outs ---------------------------------------------------------

struct TimeoutCase {
  const char* name;
  std::string sentBefore;  // by the far end before the read starts
  DWORD request;
  DWORD constant;          // ReadTotalTimeoutConstant, with interval MAXDWORD
  std::size_t expected;
  // The lower bounds of 280 ms sit just below the 300 ms time-out to allow for timer rounding; the
  // upper ones leave room for a busy machine.
  long minMs;
  long maxMs;
};
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class PtyReadTimeout : public PtyPort, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(PtyReadTimeout, CompletesWithWhatItHasWhenCountOrTimeOutIsReached) {
  const TimeoutCase& c = GetParam();
  SetTimeouts(MAXDWORD, 0, c.constant);
  if (!c.sentBefore.empty()) {
    SendFromFarEnd(c.sentBefore);
    std::this_thread::sleep_for(milliseconds(50));  // into the port's queue
  }
  const auto start = Clock::now();
  DWORD error = 0;
  const std::string got = ReadPort(c.request, &error);
  const long took = ElapsedMs(start);
  // Running into the time-out is a success with fewer bytes, not an error.
  EXPECT_EQ(error, 0u);
  // For "ABCDEFG" with three bytes requested, substr keeps "ABC"; for a partial read the expected
  // count is the whole of what was sent.
  EXPECT_EQ(got, c.sentBefore.substr(0, c.expected));
  EXPECT_GE(took, c.minMs);
  EXPECT_LE(took, c.maxMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PtyReadTimeout,
    ::testing::Values(TimeoutCase{"CountAlreadyThere", "HELLO", 5, 3000, 5, 0, 500},
                      TimeoutCase{"NothingArrives", "", 4, 300, 0, 280, 1500},
                      TimeoutCase{"PartialAtTimeOut", "SP\r", 10, 300, 3, 280, 1500},
                      TimeoutCase{"MoreThereThanAskedFor", "ABCDEFG", 3, 3000, 3, 0, 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyPort, PendingReadCompletesAsSoonAsItsCountArrives) {
  SetTimeouts(MAXDWORD, 0, 3000);
  char buf[4] = {};
  DWORD got = 0;
  ASSERT_FALSE(ReadFile(port_, buf, 4, &got, &ov_));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  // FALSE asks without waiting, so an unfinished read reports ERROR_IO_INCOMPLETE and stays
  // pending.
  EXPECT_FALSE(GetOverlappedResult(port_, &ov_, &got, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  const auto start = Clock::now();
  SendFromFarEnd("IN;S");
  ASSERT_EQ(WaitForSingleObject(event_, 2000), WAIT_OBJECT_0);
  // Finishing well inside the 3000 ms time-out shows that the fourth byte ended the read, not the
  // clock.
  EXPECT_LT(ElapsedMs(start), 1000);
  ASSERT_TRUE(GetOverlappedResult(port_, &ov_, &got, FALSE));
  EXPECT_EQ(std::string(buf, got), "IN;S");
}

TEST_F(PtyPort, PurgeEndsPendingReadAsAborted) {
  // With a time-out of ten seconds and nothing sent, only the purge can end the read within the
  // one second waited below.
  SetTimeouts(0, 0, 10000);
  char buf[8];
  DWORD got = 0;
  ASSERT_FALSE(ReadFile(port_, buf, sizeof buf, &got, &ov_));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXABORT | PURGE_RXCLEAR));
  ASSERT_EQ(WaitForSingleObject(event_, 1000), WAIT_OBJECT_0);
  EXPECT_FALSE(GetOverlappedResult(port_, &ov_, &got, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
}

TEST_F(PtyPort, PurgeClearDropsQueuedInput) {
  SendFromFarEnd("stale bytes");
  // Give the port time to move the bytes from the pseudo-terminal into its own queue, where the
  // count of 11 is taken.
  std::this_thread::sleep_for(milliseconds(50));
  COMSTAT stat{};
  ASSERT_TRUE(ClearCommError(port_, nullptr, &stat));
  EXPECT_EQ(stat.cbInQue, 11u);
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXCLEAR));
  ASSERT_TRUE(ClearCommError(port_, nullptr, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
  // These time-outs make the read return immediately, so an empty result confirms that nothing was
  // left behind.
  SetTimeouts(MAXDWORD, 0, 0);
  EXPECT_EQ(ReadPort(16), "");
}

// --- Exclusive open ---------------------------------------------------------

TEST_F(PtyPort, SecondOpenInThisProcessIsRefused) {
  // Clearing the code first makes sure that the value checked below comes from this attempt to
  // open.
  SetLastError(0);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(PtyPort, OtherOpenersCannotLockThePortWhileItIsOpen) {
  const int other = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (other < 0) GTEST_SKIP() << "TIOCEXCL keeps a second opener out entirely (not root)";
  // flock locks belong to the open file description, so this second descriptor conflicts with the
  // port's even though both are in the same process.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ASSERT_TRUE(CloseHandle(port_));
  port_ = INVALID_HANDLE_VALUE;
  // The other descriptor stayed open throughout, so getting the lock now can only mean that the
  // port gave up its own.
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the port's lock outlived CloseHandle";
  ::close(other);
}

TEST_F(PtyPort, PortLockedElsewhereCannotBeOpened) {
  // The port is closed first, because while open it could refuse the plain open below or hold the
  // lock itself.
  ASSERT_TRUE(CloseHandle(port_));
  port_ = INVALID_HANDLE_VALUE;
  const int other = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  SetLastError(0);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ::close(other);
  // Closing the other descriptor dropped its lock, so the refusal must not outlast it.
  port_ = Open();
  EXPECT_NE(port_, INVALID_HANDLE_VALUE);
}

TEST_F(PtyPort, MissingDeviceFailsWithFileNotFound) {
  // The link exists but its target does not; the error has to report the missing device, not a
  // busy one.
  fs::create_symlink("/dev/plotix-no-such-tty", prefix_ / "dosdevices" / "com9");
  SetLastError(0);
  EXPECT_EQ(CreateFileA("COM9", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// --- The device going away --------------------------------------------------

TEST_F(PtyPort, FarEndClosingFailsThePendingReadAndLaterIo) {
  SetTimeouts(0, 0, 0);  // would wait for ever
  char buf[8];
  DWORD got = 0;
  ASSERT_FALSE(ReadFile(port_, buf, sizeof buf, &got, &ov_));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  ::close(master_);
  // The descriptor number may be reused once closed, so TearDown must not close it again.
  master_ = -1;
  ASSERT_EQ(WaitForSingleObject(event_, 3000), WAIT_OBJECT_0) << "pending read hung";
  EXPECT_FALSE(GetOverlappedResult(port_, &ov_, &got, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);

  // Once the device is gone, new operations fail at once instead of being left pending with nobody
  // to complete them.
  EXPECT_FALSE(ReadFile(port_, buf, sizeof buf, &got, &ov_));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
  EXPECT_FALSE(WriteFile(port_, "x", 1, &got, &ov_));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
}

// --- Line events ------------------------------------------------------------

TEST_F(PtyPort, RxCharWakesOnNewBytesOnlyNotOnUnreadOnes) {
  ASSERT_TRUE(SetCommMask(port_, EV_RXCHAR | EV_BREAK | EV_ERR));
  DWORD mask = 0;
  // The port stores the events in mask on completion, so the variable has to live until the wait
  // has ended.
  const BOOL atOnce = WaitCommEvent(port_, &mask, &ov_);
  ASSERT_FALSE(atOnce);
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  SendFromFarEnd("PU;");
  ASSERT_EQ(WaitForSingleObject(event_, 2000), WAIT_OBJECT_0);
  DWORD unused = 0;
  ASSERT_TRUE(GetOverlappedResult(port_, &ov_, &unused, FALSE));
  EXPECT_EQ(mask, EV_RXCHAR);

  // The three bytes stay unread: the next wait must not fire for them.
  mask = 0;
  // The event is still signalled from the first wait. Starting a new one has to reset it, or the
  // wait for 200 ms below would succeed straight away.
  ASSERT_FALSE(WaitCommEvent(port_, &mask, &ov_));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(event_, 200), WAIT_TIMEOUT);
  SendFromFarEnd("PD;");
  ASSERT_EQ(WaitForSingleObject(event_, 2000), WAIT_OBJECT_0);
  EXPECT_EQ(mask, EV_RXCHAR);
  COMSTAT stat{};
  ASSERT_TRUE(ClearCommError(port_, nullptr, &stat));
  // Three bytes from each send: waiting for events takes nothing out of the queue.
  EXPECT_EQ(stat.cbInQue, 6u);
}

// --- Settings ---------------------------------------------------------------

struct StateCase {
  const char* name;
  DWORD rate;
  BYTE byteSize;
  BYTE parity;
  BYTE stopBits;
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class PtyState : public PtyPort, public ::testing::WithParamInterface<StateCase> {};

TEST_P(PtyState, WrittenSettingsReadBack) {
  const StateCase& c = GetParam();
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  dcb.BaudRate = c.rate;
  dcb.ByteSize = c.byteSize;
  dcb.Parity = c.parity;
  dcb.StopBits = c.stopBits;
  ASSERT_TRUE(SetCommState(port_, &dcb)) << "error " << GetLastError();
  DCB back{};
  ASSERT_TRUE(GetCommState(port_, &back));
  EXPECT_EQ(back.DCBlength, sizeof(DCB));
  EXPECT_EQ(back.BaudRate, c.rate);
  EXPECT_EQ(back.ByteSize, c.byteSize);
  EXPECT_EQ(back.Parity, c.parity);
  EXPECT_EQ(back.StopBits, c.stopBits);
}

// 250000 and 31250 have no B constant in termios, so these rows need the exact number to reach the
// driver and come back, not a nearby standard rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, PtyState,
    ::testing::Values(StateCase{"B38400_8N1", 38400, 8, NOPARITY, ONESTOPBIT},
                      StateCase{"B921600_8N1", 921600, 8, NOPARITY, ONESTOPBIT},
                      StateCase{"NoConstant250000", 250000, 8, NOPARITY, ONESTOPBIT},
                      StateCase{"NoConstant31250", 31250, 8, NOPARITY, ONESTOPBIT},
                      StateCase{"B4800_8N2", 4800, 8, NOPARITY, TWOSTOPBITS},
                      StateCase{"B300_8N1", 300, 8, NOPARITY, ONESTOPBIT}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*change)(DCB&);
  DWORD error;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PtyRefusedState : public PtyPort, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PtyRefusedState, FailsAndLeavesTheDeviceAsItWas) {
  // Put the port into a known, accepted state first, so that there is something definite to fall
  // back to.
  SetRate(19200);
  DCB before{};
  ASSERT_TRUE(GetCommState(port_, &before));
  DCB dcb = before;
  GetParam().change(dcb);
  SetLastError(0);
  EXPECT_FALSE(SetCommState(port_, &dcb));
  EXPECT_EQ(GetLastError(), GetParam().error);
  DCB after{};
  ASSERT_TRUE(GetCommState(port_, &after));
  // Comparing the whole structure catches any field that a refused call left changed, not just the
  // one the row altered.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(DCB)), 0);
}

constexpr DWORD Dtr(DWORD v) { return v << DCB_fDtrControlShift; }
constexpr DWORD Rts(DWORD v) { return v << DCB_fRtsControlShift; }
// Both control fields are two bits wide, so 3 in each position covers them. Rows clear these bits
// before setting new values, or the old ones would mix in.
constexpr DWORD kControlBits = Dtr(3) | Rts(3);

// The rows refuse one and a half stop bits with eight data bits, and two with five.
// ERROR_INVALID_PARAMETER marks values or combinations that cannot be set, or that the device did
// not keep; ERROR_NOT_SUPPORTED marks well-formed flow-control modes that the port does not offer,
// such as CTS flow without the RTS handshake.
INSTANTIATE_TEST_SUITE_P(
    Cases, PtyRefusedState,
    ::testing::Values(
        RefusedCase{"ZeroRate", [](DCB& d) { d.BaudRate = 0; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"FourDataBits", [](DCB& d) { d.ByteSize = 4; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"NineDataBits", [](DCB& d) { d.ByteSize = 9; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"UnknownParity", [](DCB& d) { d.Parity = 5; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"UnknownStopBits", [](DCB& d) { d.StopBits = 3; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"OneAndHalfWithEightBits", [](DCB& d) { d.StopBits = ONE5STOPBITS; },
                    ERROR_INVALID_PARAMETER},
        RefusedCase{"TwoWithFiveBits", [](DCB& d) { d.ByteSize = 5; d.StopBits = TWOSTOPBITS; },
                    ERROR_INVALID_PARAMETER},
        RefusedCase{"XonEqualsXoff",
                    [](DCB& d) { d.Flags |= DCB_fOutX; d.XonChar = d.XoffChar = 0x11; },
                    ERROR_INVALID_PARAMETER},
        RefusedCase{"DtrDsrHandshake",
                    [](DCB& d) { d.Flags = (d.Flags & ~kControlBits) | DCB_fOutxDsrFlow |
                                           Dtr(DTR_CONTROL_HANDSHAKE) | Rts(RTS_CONTROL_ENABLE); },
                    ERROR_NOT_SUPPORTED},
        RefusedCase{"RtsToggle",
                    [](DCB& d) { d.Flags = (d.Flags & ~kControlBits) | Dtr(1) | Rts(RTS_CONTROL_TOGGLE); },
                    ERROR_NOT_SUPPORTED},
        // A pseudo-terminal keeps 8 bits without parity whatever it is told:
        // the read-back catches that and restores the previous settings.
        RefusedCase{"PtyKeepsEightBits", [](DCB& d) { d.ByteSize = 7; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"PtyKeepsNoParity", [](DCB& d) { d.Parity = EVENPARITY; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"PtyHasNoMarkParity", [](DCB& d) { d.Parity = MARKPARITY; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"PtyHasNoFiveBits",
                    [](DCB& d) { d.ByteSize = 5; d.StopBits = ONE5STOPBITS; }, ERROR_INVALID_PARAMETER},
        RefusedCase{"CtsWithoutRtsHandshake",
                    [](DCB& d) { d.Flags = (d.Flags & ~kControlBits) | DCB_fOutxCtsFlow | Dtr(1) | Rts(1); },
                    ERROR_NOT_SUPPORTED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyPort, FlowControlWordsOfTheComponentRoundTrip) {
  struct Row {
    DWORD flags;
    DWORD expectedBack;
  };
  // RTS/CTS handshake, XON/XOFF, RTS dropped at rest, RTS raised at rest.
  const Row rows[] = {{0x2017, 0x2017}, {0x1313, 0x1313}, {0x0013, 0x0013}, {0x1013, 0x1013}};
  // Each row starts from the state left by the one before, so the words must also replace each
  // other cleanly, for instance when the handshake is switched off again.
  for (const Row& row : rows) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port_, &dcb));
    dcb.Flags = row.flags;
    // The two characters must differ, as the port refuses XON/XOFF flow control when they are
    // equal.
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    EXPECT_TRUE(SetCommState(port_, &dcb)) << std::hex << row.flags << " error " << GetLastError();
    DCB back{};
    ASSERT_TRUE(GetCommState(port_, &back));
    EXPECT_EQ(back.Flags, row.expectedBack) << std::hex << row.flags;
  }
}

TEST_F(PtyPort, LineControlIsNotAFailureOnAPseudoTerminal) {
  for (DWORD function : {SETRTS, CLRRTS, SETDTR, CLRDTR, SETBREAK, CLRBREAK}) {
    EXPECT_TRUE(EscapeCommFunction(port_, function)) << function << " error " << GetLastError();
  }
  SetLastError(0);
  // An unknown function still fails, so the successes above do not come from accepting every
  // value.
  EXPECT_FALSE(EscapeCommFunction(port_, 77));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(PtyPort, ClosingEndsPendingIoAndSignalsItsEvent) {
  SetTimeouts(0, 0, 0);
  char buf[8];
  DWORD got = 0;
  ASSERT_FALSE(ReadFile(port_, buf, sizeof buf, &got, &ov_));
  ASSERT_TRUE(SetCommMask(port_, EV_RXCHAR));
  // The read is still pending on ov_, so the event wait needs a structure and an event of its own.
  OVERLAPPED wait{};
  wait.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A non-zero start makes the later check meaningful: the 0 must have been written when closing
  // ended the wait.
  DWORD mask = 0xFFFF;
  ASSERT_FALSE(WaitCommEvent(port_, &mask, &wait));
  ASSERT_TRUE(CloseHandle(port_));
  port_ = INVALID_HANDLE_VALUE;
  EXPECT_EQ(WaitForSingleObject(event_, 1000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(wait.hEvent, 1000), WAIT_OBJECT_0);
  // The handle is closed and can no longer be passed to GetOverlappedResult, so the status is read
  // directly from the structure.
  EXPECT_EQ(ov_.Internal, ERROR_OPERATION_ABORTED);
  EXPECT_EQ(mask, 0u);
  CloseHandle(wait.hEvent);
  // Closed: the port's name can be opened again.
  port_ = Open();
  EXPECT_NE(port_, INVALID_HANDLE_VALUE);
}

}  // namespace
