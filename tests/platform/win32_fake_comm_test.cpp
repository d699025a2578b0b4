// The fake serial device: its record of driver calls, its refusals and the
// line it plays; and through it the port's own rules (time-outs, events,
// purges, error bits) that need a device which can misbehave on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/fake_comm.h"
#include "platform/win32/win32.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The cast drops the fraction, so a wait of 59.9 ms reads as 59. Lower bounds that are compared
// with this value need some slack.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// Share mode 0 and FILE_FLAG_OVERLAPPED are both part of what the fake accepts: an opening without
// the flag is refused with ERROR_NOT_SUPPORTED. On failure the result is INVALID_HANDLE_VALUE, not
// null, and the reason is left in GetLastError for the caller.
HANDLE OpenPort(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED, 0);
}

// An overlapped record with its own manual-reset event.
struct Overlapped {
  // Being manual-reset, the event stays signalled after a successful wait, so a test can call
  // Signalled and then still ask GetOverlappedResult about the same operation.
  Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  // The event goes away with the record, so no operation may still be pending on it. Declare the
  // record before whatever ends the operation, or purge or close the port first.
  ~Overlapped() { CloseHandle(ov.hEvent); }
  // With the default of 0 ms this is a poll. A test that expects "still pending" passes a short
  // wait instead, to give a wrong completion time to show itself.
  bool Signalled(DWORD ms = 0) const { return WaitForSingleObject(ov.hEvent, ms) == WAIT_OBJECT_0; }
  OVERLAPPED ov{};
};

// Fixture with a device and an open port on it. TearDown runs before the members are destroyed, so
// the port is closed while its device still exists.
class FakePort : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = OpenPort("COM7");
    ASSERT_NE(port_, INVALID_HANDLE_VALUE) << GetLastError();
    // These three events are what WaitCommEvent can report in the tests below; with a mask of 0
    // the wait itself would be refused.
    ASSERT_TRUE(SetCommMask(port_, EV_RXCHAR | EV_BREAK | EV_ERR));
    // Drops the records of the opening and of SetCommMask, so that a test which counts or indexes
    // calls sees its own calls alone.
    dev_.ClearCalls();
  }
  void TearDown() override {
    // A test that closes the port itself must set port_ to INVALID_HANDLE_VALUE, or the handle
    // would be closed twice.
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
  }
  // The fourth field, the write multiplier, is fixed at 0, so a write's time-out is just
  // writeConstant however long the data is. The ASSERT leaves this helper only; the calling test
  // carries on after a failure.
  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant, DWORD writeConstant = 0) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, writeConstant};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
  }
  // Reading the error bits also clears them, so a second call gives 0 unless something new
  // happened. Tests use that to check that an error is reported once.
  DWORD TakeErrors(COMSTAT* stat = nullptr) {
    // A start value that no test expects, so a ClearCommError that succeeded without storing the
    // bits would be noticed.
    DWORD errors = 0xDEAD;
    COMSTAT s{};
    EXPECT_TRUE(ClearCommError(port_, &errors, &s));
    if (stat != nullptr) *stat = s;
    return errors;
  }

  // Lower case here and "COM7" in SetUp: the fixture works only because port names are matched
  // without regard to case.
  FakeCommDevice dev_{"com7"};
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

// --- The record -------------------------------------------------------------

TEST(FakeCommRecord, EveryDriverCallIsRecordedInOrderWithItsArguments) {
  FakeCommDevice dev("COM3");
  HANDLE port = OpenPort("COM3");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Both records and the buffer are declared after the device but outlive the CloseHandle below,
  // which matters because the read is still pending when the port is closed.
  Overlapped read, write;
  DCB dcb{};
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 3000, 0, 3000};
  DWORD n = 0;
  DWORD errors = 0;
  char buf[4];
  EXPECT_TRUE(SetupComm(port, 2048, 1024));
  EXPECT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR));
  EXPECT_TRUE(PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR));
  // Fetching the state before changing it gives two DCB records to compare: call 4 must still hold
  // the default 9600 baud after call 5 has set 38400, which shows that each record has its own
  // copy.
  EXPECT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 38400;
  dcb.Flags = 0x1013;
  EXPECT_TRUE(SetCommState(port, &dcb));
  EXPECT_TRUE(SetCommTimeouts(port, &timeouts));
  EXPECT_TRUE(SetCommMask(port, 0xC1));
  EXPECT_TRUE(EscapeCommFunction(port, CLRDTR));
  EXPECT_TRUE(WriteFile(port, "SP;", 3, &n, &write.ov));
  // Nothing has been received and the read time-out is 3000 ms, so this read goes pending. Its
  // record therefore shows FALSE with ERROR_IO_PENDING, although nothing went wrong.
  EXPECT_FALSE(ReadFile(port, buf, 4, &n, &read.ov));
  EXPECT_TRUE(ClearCommError(port, &errors, nullptr));
  EXPECT_TRUE(CloseHandle(port));

  // The value fields hold the plain number arguments of a call: the two queue sizes, the purge
  // flags, the event mask, the escape function or the byte count. Calls that take a structure
  // leave them 0, and the structure is checked separately by index.
  struct Expected {
    CommCallKind kind;
    DWORD value;
    DWORD value2;
    BOOL result;
    DWORD error;
  };
  const Expected expected[] = {
      {CommCallKind::CreateFile, 0, 0, TRUE, 0},
      {CommCallKind::SetupComm, 2048, 1024, TRUE, 0},
      {CommCallKind::PurgeComm, 0x05, 0, TRUE, 0},
      {CommCallKind::PurgeComm, 0x0A, 0, TRUE, 0},
      {CommCallKind::GetCommState, 0, 0, TRUE, 0},
      {CommCallKind::SetCommState, 0, 0, TRUE, 0},
      {CommCallKind::SetCommTimeouts, 0, 0, TRUE, 0},
      {CommCallKind::SetCommMask, 0xC1, 0, TRUE, 0},
      {CommCallKind::EscapeCommFunction, CLRDTR, 0, TRUE, 0},
      {CommCallKind::WriteFile, 3, 0, TRUE, 0},
      {CommCallKind::ReadFile, 4, 0, FALSE, ERROR_IO_PENDING},
      {CommCallKind::ClearCommError, 0, 0, TRUE, 0},
      {CommCallKind::CloseHandle, 0, 0, TRUE, 0},
  };
  // The device is asked after the port was closed, so the record survives the handle and includes
  // the CloseHandle call itself.
  const std::vector<CommCall> calls = dev.Calls();
  // This must be an ASSERT: the loop indexes expected by the position in calls, and the checks
  // after it use fixed indices up to 9.
  ASSERT_EQ(calls.size(), std::size(expected));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(std::string("call ") + std::to_string(i) + " " + CommCallName(expected[i].kind));
    EXPECT_EQ(calls[i].kind, expected[i].kind);
    EXPECT_EQ(calls[i].value, expected[i].value);
    EXPECT_EQ(calls[i].value2, expected[i].value2);
    EXPECT_EQ(calls[i].result, expected[i].result);
    EXPECT_EQ(calls[i].error, expected[i].error);
  }
  EXPECT_EQ(calls[5].dcb.BaudRate, 38400u);
  EXPECT_EQ(calls[5].dcb.Flags, 0x1013u);
  EXPECT_EQ(calls[4].dcb.BaudRate, 9600u);  // the device's defaults
  EXPECT_EQ(calls[6].timeouts.ReadTotalTimeoutConstant, 3000u);
  EXPECT_EQ(calls[9].data, "SP;");
  EXPECT_EQ(dev.Written(), "SP;");
  EXPECT_EQ(dev.State().BaudRate, 38400u);
  EXPECT_EQ(dev.InputQueueSize(), 2048u);
  EXPECT_EQ(dev.OutputQueueSize(), 1024u);
  EXPECT_EQ(dev.EventMask(), 0xC1u);
  // CLRDTR came after SetCommState and lowers DTR alone; RTS keeps its level.
  EXPECT_FALSE(dev.Dtr());
  EXPECT_TRUE(dev.Rts());
  EXPECT_FALSE(dev.IsOpen());
}

TEST(FakeCommRecord, CallsFromOtherThreadsCanBeAwaited) {
  FakeCommDevice dev("COM4");
  HANDLE port = OpenPort("COM4");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  std::thread other([port] {
    for (DWORD f : {SETRTS, CLRRTS, SETRTS}) EscapeCommFunction(port, f);
  });
  // The wait ends as soon as the third call is recorded, so 2000 ms is a limit and not a delay. It
  // is made before the join, while the other thread may still be calling.
  EXPECT_TRUE(dev.WaitForCalls(CommCallKind::EscapeCommFunction, 3, milliseconds(2000)));
  other.join();
  // No fourth call can come after the join, so this wait has to run out and return false, which
  // shows that three calls are not counted as more.
  EXPECT_FALSE(dev.WaitForCalls(CommCallKind::EscapeCommFunction, 4, milliseconds(20)));
  EXPECT_EQ(dev.CountOf(CommCallKind::EscapeCommFunction), 3u);
  // The thread's last call was SETRTS, so a high RTS also shows that the calls took effect in
  // order.
  EXPECT_TRUE(dev.Rts());
  CloseHandle(port);
}

// Without a recorder the port runs as the product's does: the same results,
// errors and bytes on the line, and no record of any call.
TEST(FakeCommRecord, WithoutARecorderNothingIsRecordedAndTheCallsWorkAlike) {
  FakeCommDevice dev("COM5");
  // Switched off before the opening, so that not even the CreateFile call leaves a record.
  dev.KeepRecord(false);
  HANDLE port = OpenPort("COM5");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 115200;
  EXPECT_TRUE(SetCommState(port, &dcb));
  EXPECT_EQ(dev.State().BaudRate, 115200u);
  Overlapped write;
  DWORD n = 0;
  // The write may finish at once or go pending, and both are right. GetLastError has a meaning
  // only if the call returned FALSE, hence the order in the next check; the event is signalled
  // either way.
  const BOOL done = WriteFile(port, "PA1,2;", 6, &n, &write.ov);
  EXPECT_TRUE(done || GetLastError() == ERROR_IO_PENDING);
  EXPECT_TRUE(write.Signalled(2000));
  EXPECT_EQ(dev.Written(), "PA1,2;");
  // A refused call still fails with its error.
  EXPECT_FALSE(WriteFile(port, "x", 1, &n, nullptr));
  // A port opened for overlapped use needs an OVERLAPPED record for each write, so the null
  // pointer is an invalid parameter.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(port);
  EXPECT_TRUE(dev.Calls().empty()) << dev.Calls().size() << " calls recorded";
  // Switched on again, the next opening records.
  dev.KeepRecord(true);
  port = OpenPort("COM5");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteFile(port, "SP;", 3, &n, &write.ov) || GetLastError() == ERROR_IO_PENDING);
  EXPECT_TRUE(write.Signalled(2000));
  CloseHandle(port);
  const std::vector<CommCall> writes = dev.CallsOf(CommCallKind::WriteFile);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].data, "SP;");
  // COM5 was opened twice, but the first opening fell in the time without a recorder, so one
  // CreateFile is counted.
  EXPECT_EQ(dev.CountOf(CommCallKind::CreateFile), 1u);
}

// --- Opening ----------------------------------------------------------------

TEST(FakeCommOpen, OpenIsExclusiveRefusableAndTheNameIsFreedAgain) {
  {
    // The inner block ends the device's life before the name is used again below it.
    FakeCommDevice dev("COM8");
    // The second device differs in case only, and still counts as the same name. A name can belong
    // to one living device at a time.
    EXPECT_THROW(FakeCommDevice("com8"), std::logic_error);
    dev.FailOpen(ERROR_ACCESS_DENIED);
    // Clears what an earlier call left behind, so the error checked below must come from this
    // opening.
    SetLastError(0);
    EXPECT_EQ(OpenPort("COM8"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    dev.FailOpen(0);
    HANDLE first = OpenPort("\\\\.\\com8");
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenPort("COM8"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dev.OpenCount(), 1);
    // Three attempts are on record: the one refused by FailOpen, the one that succeeded and the
    // one refused because the port was in use. OpenCount is 1, as refused attempts do not add to
    // it.
    EXPECT_EQ(dev.CountOf(CommCallKind::CreateFile), 3u);
    EXPECT_TRUE(CloseHandle(first));
    HANDLE again = OpenPort("COM8");
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));
  }
  FakeCommDevice reused("COM8");  // the name is free again
}

// An error of 0 means that the opening must succeed; any other value is the expected GetLastError.
struct NameCase {
  const char* name;
  DWORD disposition;
  DWORD flags;
  DWORD error;
};
// GoogleTest finds this by argument-dependent lookup and prints the name for a failed case;
// without it the output would be a dump of the structure's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class FakeCommNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FakeCommNames, OnlyOverlappedOpensOfCanonicalPortNamesAreAccepted) {
  // COM1 is the only device here, so "COM01" also checks that a leading zero is not taken as
  // another spelling of it.
  FakeCommDevice dev("COM1");
  const NameCase& c = GetParam();
  SetLastError(0);
  HANDLE h = CreateFileA(c.name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, c.flags, 0);
  if (c.error == 0) {
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  } else {
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Each refused case departs from a valid opening in one respect, the name, the disposition or the
// flags, so its error code points at a single cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeCommNames,
    ::testing::Values(NameCase{"COM1", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, 0},
                      NameCase{"com1", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, 0},
                      NameCase{"COM01", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, ERROR_FILE_NOT_FOUND},
                      NameCase{"COM0", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, ERROR_FILE_NOT_FOUND},
                      NameCase{"COM-1", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, ERROR_FILE_NOT_FOUND},
                      NameCase{"COM1x", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, ERROR_FILE_NOT_FOUND},
                      NameCase{"LPT1", OPEN_EXISTING, FILE_FLAG_OVERLAPPED, ERROR_FILE_NOT_FOUND},
                      NameCase{"COM1", 2 /* CREATE_ALWAYS */, FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
                      NameCase{"COM1", OPEN_EXISTING, 0, ERROR_NOT_SUPPORTED}),
    [](const auto& info) {
      // Test names must be unique and may hold only letters, digits and underscores. "COM1" occurs
      // three times, so the index is added, and other characters are replaced: "COM-1" at index 4
      // becomes "COM_1_4".
      std::string n = std::string(info.param.name) + "_" + std::to_string(info.index);
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// --- Refused settings -------------------------------------------------------

struct RefusalCase {
  // The two functions belong together: refuse tells the device which value to turn down, and
  // change puts that same value into an otherwise acceptable DCB.
  const char* name;
  std::function<void(FakeCommDevice&)> refuse;
  std::function<void(DCB&)> change;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
// FakePort already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class FakeCommRefusal : public FakePort, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FakeCommRefusal, RefusedStateFailsAndTheDeviceKeepsItsPreviousOne) {
  DCB before{};
  ASSERT_TRUE(GetCommState(port_, &before));
  // A speed other than the default 9600 lets the comparisons below tell "kept the previous state"
  // from "fell back to the defaults".
  before.BaudRate = 38400;
  ASSERT_TRUE(SetCommState(port_, &before));
  GetParam().refuse(dev_);
  DCB wanted = before;
  GetParam().change(wanted);
  SetLastError(0);
  EXPECT_FALSE(SetCommState(port_, &wanted));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DCB now{};
  ASSERT_TRUE(GetCommState(port_, &now));
  // Comparing the whole structure catches a refusal that took over some fields before it failed.
  // The state is checked twice, through the port and directly on the device.
  EXPECT_EQ(std::memcmp(&now, &before, sizeof(DCB)), 0);
  const DCB held = dev_.State();
  EXPECT_EQ(std::memcmp(&held, &before, sizeof(DCB)), 0);
  const auto sets = dev_.CallsOf(CommCallKind::SetCommState);
  // The first set is the accepted 38400 baud from above, the second the refused one.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(std::memcmp(&sets[1].dcb, &wanted, sizeof(DCB)), 0) << "the refused record is kept";
  dev_.ClearRefusals();
  // The same record is accepted once the refusal is lifted, so nothing else in it was the reason
  // for the failure.
  EXPECT_TRUE(SetCommState(port_, &wanted));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeCommRefusal,
    ::testing::Values(
        RefusalCase{"BaudRate", [](FakeCommDevice& d) { d.RefuseBaudRate(123456); },
                    [](DCB& d) { d.BaudRate = 123456; }},
        RefusalCase{"ByteSize", [](FakeCommDevice& d) { d.RefuseByteSize(7); },
                    [](DCB& d) { d.ByteSize = 7; }},
        RefusalCase{"Parity", [](FakeCommDevice& d) { d.RefuseParity(ODDPARITY); },
                    [](DCB& d) { d.Parity = ODDPARITY; }},
        RefusalCase{"StopBits", [](FakeCommDevice& d) { d.RefuseStopBits(TWOSTOPBITS); },
                    [](DCB& d) { d.StopBits = TWOSTOPBITS; }},
        RefusalCase{"FlagsWord", [](FakeCommDevice& d) { d.RefuseFlags(0x2017); },
                    [](DCB& d) { d.Flags = 0x2017; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakePort, SetupCommAndTimeoutsFailOnDemandAndKeepTheirValues) {
  ASSERT_TRUE(SetupComm(port_, 2048, 2048));
  // The two sets of time-outs are far apart, 3000 ms against 10 ms, so that the behaviour of a
  // read can show which of them is in force.
  COMMTIMEOUTS first{MAXDWORD, 0, 3000, 0, 3000};
  ASSERT_TRUE(SetCommTimeouts(port_, &first));
  dev_.FailSetupComm(true);
  dev_.FailSetCommTimeouts(true);
  EXPECT_FALSE(SetupComm(port_, 16384, 2048));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  COMMTIMEOUTS second{MAXDWORD, 0, 10, 0, 10};
  EXPECT_FALSE(SetCommTimeouts(port_, &second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(dev_.InputQueueSize(), 2048u);
  EXPECT_EQ(dev_.Timeouts().ReadTotalTimeoutConstant, 3000u);
  // The port still runs on the old time-out: a read is not over after 10 ms.
  char b;
  DWORD n = 0;
  Overlapped r;
  ASSERT_FALSE(ReadFile(port_, &b, 1, &n, &r.ov));
  // 100 ms lies well past the refused 10 ms and well short of the 3000 ms still in force, so a
  // read that has ended by now would have used the wrong time-outs.
  EXPECT_FALSE(r.Signalled(100));
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXABORT));  // the record must outlive its read
  dev_.FailSetupComm(false);
  EXPECT_TRUE(SetupComm(port_, 16384, 2048));
  EXPECT_EQ(dev_.InputQueueSize(), 16384u);
}

// --- Reads and their time-outs -----------------------------------------------

struct ReadCase {
  // The time-outs are given in the order of COMMTIMEOUTS: read interval, read multiplier, read
  // constant, write multiplier, write constant. The time limits count from just before ReadFile to
  // after its completion and include the 20 ms pause before later bytes are sent.
  const char* name;
  COMMTIMEOUTS timeouts;
  std::string queued;     // received before the read starts
  DWORD request;
  std::string later;      // received while the read is pending ("" for none)
  bool doneAtOnce;
  std::string expected;
  long minMs;
  long maxMs;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
class FakeCommRead : public FakePort, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FakeCommRead, CompletesAsItsTimeOutsSay) {
  const ReadCase& c = GetParam();
  ASSERT_TRUE(SetCommTimeouts(port_, &c.timeouts));
  dev_.Receive(c.queued);
  // The buffer has room for the full request, since a pending read writes into it later; only the
  // first got bytes are compared.
  std::string buf(c.request, '\0');
  DWORD got = 0;
  Overlapped r;
  const auto start = Clock::now();
  const BOOL atOnce = ReadFile(port_, buf.data(), c.request, &got, &r.ov);
  EXPECT_EQ(atOnce != FALSE, c.doneAtOnce);
  if (!atOnce) {
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    if (!c.later.empty()) {
      // Gives the read time on the clock before bytes arrive, so the interval case can show that
      // its timer does not end the read during the first silence.
      std::this_thread::sleep_for(milliseconds(20));
      dev_.Receive(c.later);
    }
    // Waits for completion, and it must happen before buf and r go out of scope.
    ASSERT_TRUE(GetOverlappedResult(port_, &r.ov, &got, TRUE));
  }
  EXPECT_TRUE(r.Signalled());
  EXPECT_EQ(buf.substr(0, got), c.expected);
  EXPECT_GE(ElapsedMs(start), c.minMs);
  EXPECT_LE(ElapsedMs(start), c.maxMs);
}

// A read's total time-out is multiplier x request + constant: MultiplierCounts gives 20 x 4 + 20 =
// 100 ms, checked as at least 90. The interval runs only once a byte has come:
// IntervalEndsAfterSilence gets its bytes after 20 ms and ends 40 ms later, near 60, checked as at
// least 50. Both first two fields at MAXDWORD mean "end with the first bytes, or after the
// constant".
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeCommRead,
    ::testing::Values(
        ReadCase{"ReturnAtOnceWithWhatIsThere", {MAXDWORD, 0, 0, 0, 0}, "ab", 10, "", true, "ab", 0, 200},
        ReadCase{"ReturnAtOnceWithNothing", {MAXDWORD, 0, 0, 0, 0}, "", 10, "", true, "", 0, 200},
        ReadCase{"FirstByteEndsIt", {MAXDWORD, MAXDWORD, 2000, 0, 0}, "", 10, "xy", false, "xy", 0, 1000},
        ReadCase{"FirstByteModeWithBytesThere", {MAXDWORD, MAXDWORD, 2000, 0, 0}, "q", 10, "", true, "q", 0, 200},
        ReadCase{"FirstByteModeTimesOut", {MAXDWORD, MAXDWORD, 60, 0, 0}, "", 10, "", false, "", 50, 1000},
        ReadCase{"TotalTimeOutEmpty", {MAXDWORD, 0, 60, 0, 0}, "", 1, "", false, "", 50, 1000},
        ReadCase{"TotalTimeOutPartial", {MAXDWORD, 0, 60, 0, 0}, "SP", 8, "", false, "SP", 50, 1000},
        ReadCase{"TotalTimeOutCountArrives", {MAXDWORD, 0, 3000, 0, 0}, "S", 3, "P\r", false, "SP\r", 0, 1000},
        ReadCase{"MultiplierCounts", {0, 20, 20, 0, 0}, "", 4, "", false, "", 90, 1000},
        ReadCase{"IntervalEndsAfterSilence", {40, 0, 0, 0, 0}, "", 10, "abc", false, "abc", 50, 1000},
        ReadCase{"NoTimeOutsWaitForTheCount", {0, 0, 0, 0, 0}, "12", 4, "34", false, "1234", 0, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakePort, ExpireReadEndsAPendingReadAsItsTimeOutWould) {
  SetTimeouts(MAXDWORD, 0, 3000);
  // With no read pending there is nothing to end, and the call says so by returning false.
  EXPECT_FALSE(dev_.ExpireRead());
  char buf[8];
  DWORD got = 0;
  Overlapped r;
  const auto start = Clock::now();
  ASSERT_FALSE(ReadFile(port_, buf, sizeof buf, &got, &r.ov));
  EXPECT_TRUE(dev_.WaitUntilReadPending(milliseconds(500)));
  dev_.Receive("PA");
  // Two bytes of the eight asked for do not complete the read, because these time-outs wait for
  // the full count or the 3000 ms.
  EXPECT_FALSE(r.Signalled(20));
  EXPECT_TRUE(dev_.ExpireRead());
  ASSERT_TRUE(GetOverlappedResult(port_, &r.ov, &got, TRUE));
  EXPECT_EQ(std::string(buf, got), "PA");
  // Well under the 3000 ms time-out, so it was ExpireRead that ended the read and not the clock.
  EXPECT_LT(ElapsedMs(start), 1000);
  EXPECT_FALSE(dev_.ReadPending());
}

TEST_F(FakePort, ReadByteOfFFIsData) {
  SetTimeouts(MAXDWORD, 0, 3000);
  // The length is given because the second byte is a zero, which would otherwise end the string
  // after one byte.
  dev_.Receive(std::string("\xFF\x00", 2));
  // BYTE is unsigned, so 0xFF compares as 255; in a signed char it would be -1 and the check would
  // fail.
  BYTE buf[2] = {};
  DWORD got = 0;
  Overlapped r;
  ASSERT_TRUE(ReadFile(port_, buf, 2, &got, &r.ov));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0x00);
}

TEST_F(FakePort, SecondPendingReadIsRefused) {
  // With all time-outs 0 the first read can end only by receiving its byte, so it is sure to be
  // pending when the second one is tried.
  SetTimeouts(0, 0, 0);
  char a, b;
  DWORD got = 0;
  Overlapped r1, r2;
  ASSERT_FALSE(ReadFile(port_, &a, 1, &got, &r1.ov));
  EXPECT_FALSE(ReadFile(port_, &b, 1, &got, &r2.ov));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  dev_.Receive("z");
  ASSERT_TRUE(GetOverlappedResult(port_, &r1.ov, &got, TRUE));
  // The byte went to the first read, so the refused one neither replaced nor disturbed it.
  EXPECT_EQ(a, 'z');
}

// --- Queue and error bits ---------------------------------------------------

// With input flow control the queue holds what SetupComm asked for (at least
// 4096 bytes), so that the handshake can hold the sender back; without it the
// queue takes up to 16 MiB, and what is lost beyond that is an overrun, a line
// error that the watcher reports.
constexpr std::size_t kUnflowedLimit = std::size_t{16} << 20;

// limit is the number of bytes that must fit without an error, and lostErrors the error bits that
// the next byte beyond it causes.
struct OverflowCase {
  const char* name;
  DWORD flags;  // DCB.Flags
  std::size_t limit;
  DWORD lostErrors;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }
class FakeQueueOverflow : public FakePort, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(FakeQueueOverflow, BytesBeyondTheQueueAreCountedAndDropped) {
  const OverflowCase& c = GetParam();
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  dcb.Flags = c.flags;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  COMSTAT stat{};
  // Fills the queue to the last byte. This must give no error yet, so a limit that is one too
  // small would be caught here.
  dev_.Receive(std::string(c.limit, 'x'));
  EXPECT_EQ(TakeErrors(&stat), 0u);
  EXPECT_EQ(stat.cbInQue, c.limit);
  DWORD mask = 0;
  Overlapped w;
  // The first wait collects the event of the bytes above and returns at once. The second then goes
  // pending, so what it reports below can come only from the two bytes that do not fit.
  ASSERT_TRUE(WaitCommEvent(port_, &mask, &w.ov));  // the bytes so far
  ASSERT_FALSE(WaitCommEvent(port_, &mask, &w.ov));
  dev_.Receive("yz");
  EXPECT_EQ(TakeErrors(&stat), c.lostErrors);
  EXPECT_EQ(stat.cbInQue, c.limit);
  EXPECT_EQ(TakeErrors(&stat), 0u) << "read and cleared";
  ASSERT_TRUE(w.Signalled(500));
  // The dropped bytes still raise EV_RXCHAR. EV_ERR is added only where the loss counts as an
  // overrun, since CE_RXOVER alone is no line error.
  EXPECT_EQ(mask, (c.lostErrors & CE_OVERRUN) != 0 ? DWORD{EV_RXCHAR | EV_ERR} : DWORD{EV_RXCHAR});

  // Reading makes room; the queue then takes bytes again.
  std::string got(c.limit, '\0');
  DWORD n = 0;
  Overlapped r;
  // These time-outs make a read return at once with what is queued, so the whole queue is emptied
  // by one call.
  SetTimeouts(MAXDWORD, 0, 0);
  ASSERT_TRUE(ReadFile(port_, got.data(), static_cast<DWORD>(got.size()), &n, &r.ov));
  EXPECT_EQ(n, c.limit);
  dev_.Receive("yz");
  EXPECT_EQ(TakeErrors(&stat), 0u);
  EXPECT_EQ(stat.cbInQue, 2u);
}

// DTR and RTS are held on and take no part in a handshake. Both are control values of more than
// one bit, so they are shifted to their place in Flags instead of being single flags.
constexpr DWORD kNoFlow = DCB_fBinary | (DTR_CONTROL_ENABLE << DCB_fDtrControlShift) |
                          (RTS_CONTROL_ENABLE << DCB_fRtsControlShift);
// The test never calls SetupComm, so the cases with flow control run into the 4096-byte minimum.
// Each of them has a way to hold the sender back: XOFF through fInX, the RTS handshake or the DTR
// handshake.
INSTANTIATE_TEST_SUITE_P(
    Flow, FakeQueueOverflow,
    ::testing::Values(OverflowCase{"XonXoff", kNoFlow | DCB_fOutX | DCB_fInX, 4096, CE_RXOVER},
                      OverflowCase{"RtsCts",
                                   DCB_fBinary | DCB_fOutxCtsFlow |
                                       (DTR_CONTROL_ENABLE << DCB_fDtrControlShift) |
                                       (RTS_CONTROL_HANDSHAKE << DCB_fRtsControlShift),
                                   4096, CE_RXOVER},
                      OverflowCase{"DtrDsr",
                                   DCB_fBinary | DCB_fOutxDsrFlow |
                                       (DTR_CONTROL_HANDSHAKE << DCB_fDtrControlShift) |
                                       (RTS_CONTROL_ENABLE << DCB_fRtsControlShift),
                                   4096, CE_RXOVER},
                      OverflowCase{"None", kNoFlow, kUnflowedLimit, CE_RXOVER | CE_OVERRUN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakePort, WithFlowControlTheQueueGrowsToTheSizeAsked) {
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  dcb.Flags |= DCB_fOutX | DCB_fInX;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  ASSERT_TRUE(SetupComm(port_, 16384, 2048));
  COMSTAT stat{};
  // Of the 20000 bytes 16384 fit and 3616 are dropped, although they arrive in one piece: a block
  // that is too long is cut, not refused whole.
  dev_.Receive(std::string(20000, 'y'));
  EXPECT_EQ(TakeErrors(&stat), CE_RXOVER);
  EXPECT_EQ(stat.cbInQue, 16384u);
}

struct EventCase {
  const char* name;
  std::function<void(FakeCommDevice&)> happen;
  DWORD mask;    // what the wait reports; 0: it stays pending
  DWORD errors;  // what ClearCommError reports afterwards
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
class FakeCommEvents : public FakePort, public ::testing::WithParamInterface<EventCase> {};

TEST_P(FakeCommEvents, WaitReportsTheLineEventsAndErrorBits) {
  const EventCase& c = GetParam();
  // Starts with a value that no case expects, so a mask of 0 below must have been written by the
  // completed wait.
  DWORD mask = 0xFFFF;
  Overlapped w;
  ASSERT_FALSE(WaitCommEvent(port_, &mask, &w.ov));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  c.happen(dev_);
  if (c.mask == 0) {
    // The pending wait must be ended before this test returns, because it writes to the local mask
    // and w. Changing the event mask does that.
    EXPECT_FALSE(w.Signalled(50));
    ASSERT_TRUE(SetCommMask(port_, EV_RXCHAR));  // lets the wait go, with no events
    ASSERT_TRUE(w.Signalled(500));
    EXPECT_EQ(mask, 0u);
  } else {
    ASSERT_TRUE(w.Signalled(500));
    DWORD unused = 0;
    EXPECT_TRUE(GetOverlappedResult(port_, &w.ov, &unused, FALSE));
    EXPECT_EQ(mask, c.mask);
  }
  // Asked after the wait has completed, so bits set by later happenings are included even when the
  // wait's mask does not show them.
  EXPECT_EQ(TakeErrors(), c.errors);
  EXPECT_EQ(TakeErrors(), 0u);
}

// In the last case the parity error completes the wait with EV_ERR alone. The break that follows
// is too late for that mask, but both error bits have gathered by the time they are read.
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeCommEvents,
    ::testing::Values(
        EventCase{"Bytes", [](FakeCommDevice& d) { d.Receive("a"); }, EV_RXCHAR, 0},
        EventCase{"Break", [](FakeCommDevice& d) { d.ReceiveBreak(); }, EV_BREAK, CE_BREAK},
        EventCase{"Parity", [](FakeCommDevice& d) { d.ReceiveLineErrors(CE_RXPARITY); }, EV_ERR, CE_RXPARITY},
        EventCase{"Framing", [](FakeCommDevice& d) { d.ReceiveLineErrors(CE_FRAME); }, EV_ERR, CE_FRAME},
        EventCase{"Overrun", [](FakeCommDevice& d) { d.ReceiveLineErrors(CE_OVERRUN); }, EV_ERR, CE_OVERRUN},
        EventCase{"QueueOverflowIsNoLineError",
                  [](FakeCommDevice& d) { d.ReceiveLineErrors(CE_RXOVER); }, 0, CE_RXOVER},
        EventCase{"ParityThenBreakBeforeTheNextWait",
                  [](FakeCommDevice& d) {
                    d.ReceiveLineErrors(CE_RXPARITY);
                    d.ReceiveBreak();
                  },
                  EV_ERR, CE_RXPARITY | CE_BREAK}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakePort, EventsWhileNoWaitIsPendingAreReportedByTheNextWaitOnce) {
  dev_.ReceiveBreak();
  dev_.Receive("ab");
  DWORD mask = 0;
  Overlapped w;
  ASSERT_TRUE(WaitCommEvent(port_, &mask, &w.ov));
  // Events that occur with no wait pending are gathered into one mask, and the next wait returns
  // at once with all of them.
  EXPECT_EQ(mask, EV_BREAK | EV_RXCHAR);
  ASSERT_FALSE(WaitCommEvent(port_, &mask, &w.ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // An event marks the arrival of bytes and not their presence. A watcher must therefore read all
  // that is queued after a wake, as the remainder will not wake it again.
  EXPECT_FALSE(w.Signalled(30)) << "unread bytes woke the wait again";
  ASSERT_TRUE(SetCommMask(port_, 0));
  EXPECT_TRUE(w.Signalled(500));
  EXPECT_FALSE(WaitCommEvent(port_, &mask, &w.ov));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "no events enabled";
}

// --- Writes -----------------------------------------------------------------

TEST_F(FakePort, FailedWriteReportsItsErrorBitsOnce) {
  // The write fails in the call itself and not through its event. GetLastError gives a general
  // failure, and the detail is in the error bits.
  dev_.FailWrites(CE_FRAME | CE_TXFULL);
  DWORD n = 0;
  Overlapped w;
  EXPECT_FALSE(WriteFile(port_, "abc", 3, &n, &w.ov));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_EQ(TakeErrors(), CE_FRAME | CE_TXFULL);
  EXPECT_EQ(TakeErrors(), 0u);
  // Also ends the failing mode set by FailWrites. The line then holds "def" alone, so the bytes of
  // the failed write were not kept for later.
  dev_.ReleaseWrites();
  EXPECT_TRUE(WriteFile(port_, "def", 3, &n, &w.ov));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(dev_.Written(), "def");
}

// A writeTimeout of 0 means no time-out, so only the end function can finish the write. The error
// is checked only where result is FALSE.
struct StallCase {
  const char* name;
  DWORD writeTimeout;
  std::function<void(FakeCommDevice&, HANDLE)> end;
  BOOL result;
  DWORD error;
  DWORD written;
  std::string onTheLine;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }
class FakeCommStall : public FakePort, public ::testing::WithParamInterface<StallCase> {};

TEST_P(FakeCommStall, StalledWriteEndsAsTold) {
  const StallCase& c = GetParam();
  SetTimeouts(MAXDWORD, 0, 0, c.writeTimeout);
  dev_.StallWrites();
  DWORD n = 0;
  Overlapped w;
  ASSERT_FALSE(WriteFile(port_, "PLOT", 4, &n, &w.ov));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_TRUE(dev_.WritePending());
  // 20 ms is shorter than the 50 ms of the TimedOut case, so the write must still be pending here
  // in every case.
  EXPECT_FALSE(w.Signalled(20));
  c.end(dev_, port_);
  ASSERT_TRUE(w.Signalled(2000));
  SetLastError(0);
  EXPECT_EQ(GetOverlappedResult(port_, &w.ov, &n, FALSE), c.result);
  if (!c.result) {
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The count and the line are checked apart from the result, since a write can succeed without
  // having sent anything.
  EXPECT_EQ(n, c.written);
  EXPECT_EQ(dev_.Written(), c.onTheLine);
}

// A time-out is not an error: TimedOut completes with TRUE and a count of 0, so a caller must
// compare the count with what it asked to send. The purge, the failure and the unplugging end the
// write with FALSE, each with its own error.
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeCommStall,
    ::testing::Values(
        StallCase{"Released", 0, [](FakeCommDevice& d, HANDLE) { d.ReleaseWrites(); }, TRUE, 0, 4, "PLOT"},
        StallCase{"Purged", 0, [](FakeCommDevice&, HANDLE p) { PurgeComm(p, PURGE_TXABORT | PURGE_TXCLEAR); },
                  FALSE, ERROR_OPERATION_ABORTED, 0, ""},
        StallCase{"TimedOut", 50, [](FakeCommDevice&, HANDLE) {}, TRUE, 0, 0, ""},
        StallCase{"Failed", 0, [](FakeCommDevice& d, HANDLE) { d.FailWrites(CE_OVERRUN); }, FALSE,
                  ERROR_GEN_FAILURE, 0, ""},
        StallCase{"Unplugged", 0, [](FakeCommDevice& d, HANDLE) { d.Unplug(); }, FALSE,
                  ERROR_DEVICE_REMOVED, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Failing reads, unplugging, closing -----------------------------------------

TEST_F(FakePort, FailedReadsFailAtOnceAndEndAPendingOne) {
  SetTimeouts(MAXDWORD, 0, 3000);
  char b;
  DWORD n = 0;
  Overlapped r;
  ASSERT_FALSE(ReadFile(port_, &b, 1, &n, &r.ov));
  // Acts on the read already pending and on those that follow, until ReleaseReads. The pending one
  // fails through its event, the next one directly in ReadFile.
  dev_.FailReads(CE_RXPARITY);
  ASSERT_TRUE(r.Signalled(500));
  EXPECT_FALSE(GetOverlappedResult(port_, &r.ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_FALSE(ReadFile(port_, &b, 1, &n, &r.ov));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  // Two reads have failed, but the parity bit is a flag and not a count, so one call takes it.
  EXPECT_EQ(TakeErrors(), CE_RXPARITY);
  dev_.ReleaseReads();
  dev_.Receive("k");
  EXPECT_TRUE(ReadFile(port_, &b, 1, &n, &r.ov));
  EXPECT_EQ(b, 'k');
}

TEST_F(FakePort, UnpluggedDeviceHandsOverQueuedBytesThenFails) {
  SetTimeouts(MAXDWORD, 0, 3000);
  dev_.Receive("tail");
  dev_.Unplug();
  char buf[8];
  DWORD n = 0;
  Overlapped r;
  // Four bytes are queued and eight are asked for. With the device present this read would wait up
  // to 3000 ms; with it gone, the read returns at once with the four.
  ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &n, &r.ov));
  EXPECT_EQ(std::string(buf, n), "tail");
  EXPECT_FALSE(ReadFile(port_, buf, sizeof buf, &n, &r.ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
  DWORD mask = 0;
  // The record can be used again here because the failed read left nothing pending on it.
  EXPECT_FALSE(WaitCommEvent(port_, &mask, &r.ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
}

// A read that returns at once hands over what the lost device left, then
// fails as every other read does: a reader that never waits still learns
// that the device went away.
TEST_F(FakePort, UnpluggedDeviceFailsReadsThatReturnAtOnceOnceEmpty) {
  SetTimeouts(MAXDWORD, 0, 0);
  char buf[8];
  DWORD n = 0;
  Overlapped r;
  // The same call with the same empty queue is made again after the unplugging, where it must
  // fail; the device's presence is the only difference.
  ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &n, &r.ov));
  EXPECT_EQ(n, 0u);  // nothing queued, device there: success with nothing
  dev_.Receive("ab");
  dev_.Unplug();
  ASSERT_TRUE(ReadFile(port_, buf, sizeof buf, &n, &r.ov));
  EXPECT_EQ(std::string(buf, n), "ab");
  EXPECT_FALSE(ReadFile(port_, buf, sizeof buf, &n, &r.ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
}

TEST(FakeCommClose, DestroyingTheDeviceFailsTheOpenPortsPendingRead) {
  // Held by pointer so that it can be destroyed while the port is still open, the reverse of the
  // usual order.
  auto dev = std::make_unique<FakeCommDevice>("COM9");
  HANDLE port = OpenPort("COM9");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  char b;
  DWORD n = 0;
  Overlapped r;
  ASSERT_FALSE(ReadFile(port, &b, 1, &n, &r.ov));
  dev.reset();
  ASSERT_TRUE(r.Signalled(500));
  EXPECT_FALSE(GetOverlappedResult(port, &r.ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_REMOVED);
  // The handle outlives its device and still has to be closed by its owner. Only after that do
  // calls on it fail with ERROR_INVALID_HANDLE.
  EXPECT_TRUE(CloseHandle(port));
  SetLastError(0);
  EXPECT_FALSE(PurgeComm(port, PURGE_RXCLEAR));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// --- Threads ----------------------------------------------------------------

// A watcher waits for events in a loop while the line is busy and the main
// thread reads; then closing the port lets the watcher go.
TEST_F(FakePort, WatcherAndReaderOnTwoThreadsSeeEveryByteOnce) {
  SetTimeouts(MAXDWORD, 0, 2000);
  std::atomic<int> wakes{0};
  std::atomic<bool> stop{false};
  // The watcher gets its own copy of the handle, because port_ is overwritten below while that
  // thread may still be running.
  const HANDLE port = port_;
  std::thread watcher([&wakes, &stop, port] {
    Overlapped w;
    while (!stop) {
      DWORD mask = 0;
      if (!WaitCommEvent(port, &mask, &w.ov)) {
        // An error other than ERROR_IO_PENDING means that no wait was started, as happens once the
        // port is closed, so the loop ends here.
        if (GetLastError() != ERROR_IO_PENDING) break;
        DWORD unused = 0;
        // The watcher spends its idle time blocked here, where it cannot see stop. Closing the
        // port makes the pending wait fail and so lets the thread out.
        if (!GetOverlappedResult(port, &w.ov, &unused, TRUE)) break;
      }
      if (mask & EV_RXCHAR) ++wakes;
      COMSTAT stat{};
      // The error bits are not needed, and a null pointer for them is accepted.
      ClearCommError(port, nullptr, &stat);
    }
  });
  std::thread line([&] {
    // Each byte follows from its position, so a lost, doubled or swapped one shows in the final
    // comparison: byte 27 must be 'B', as 27 % 26 = 1.
    for (int i = 0; i < 200; ++i) dev_.Receive(std::string(1, static_cast<char>('A' + i % 26)));
  });
  std::string all;
  Overlapped r;
  // A read ends when its 64 bytes are in or after 2000 ms. As 200 = 3 x 64 + 8, three full reads
  // leave 8 bytes, and the fourth read hands them over when its time-out ends. A read with no
  // bytes breaks off the loop, so a loss cannot hang the test.
  while (all.size() < 200) {
    char buf[64];
    DWORD n = 0;
    BOOL ok = ReadFile(port_, buf, sizeof buf, &n, &r.ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(port_, &r.ov, &n, TRUE);
    ASSERT_TRUE(ok);
    if (n == 0) break;
    all.append(buf, n);
  }
  line.join();
  // The flag is set before the port is closed, so that a watcher that has just finished an event
  // leaves at its loop condition. The flag alone would not reach one that is blocked in its wait.
  stop = true;
  CloseHandle(port_);
  port_ = INVALID_HANDLE_VALUE;
  watcher.join();
  ASSERT_EQ(all.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(all[i], 'A' + i % 26);
  // Bytes that arrive between two waits share one event, so the number of wakes depends on timing
  // and cannot be checked more closely.
  EXPECT_GE(wakes.load(), 1);
}

}  // namespace
