// Handles, events and waits, last error, critical sections, global memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/handle_space.h"
#include "platform/win32/handles.h"
#include "platform/win32/kernel_object.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The checks are EXPECT, not ASSERT, because an ASSERT macro can only be used in a function that
// returns void. The caller gets the handle even after a failed check and has to close it, since
// several tests compare the number of live handles.
HANDLE NewEvent(bool manualReset, bool initialState) {
  HANDLE event = CreateEventA(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr);
  EXPECT_NE(event, 0u);
  EXPECT_NE(event, INVALID_HANDLE_VALUE);
  return event;
}

// --- Handle values -----------------------------------------------------------

struct SpaceCase {
  // Also becomes the last part of the test's name, so it has to be unique in its suite and hold no
  // spaces or punctuation.
  const char* name;
  std::uint32_t first;
  std::uint32_t next;            // where the search starts
  std::vector<std::uint32_t> live;  // values taken before the search
  std::vector<std::uint32_t> expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages, in place of a dump of the struct's bytes.
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class HandleSpaceTest : public ::testing::TestWithParam<SpaceCase> {};

// Expected values step by 4 and wrap modulo 2^32. From 0xFFFFFFF8 the next is 0xFFFFFFFC; one more
// step gives 0, which is reserved, so the search goes on to 4. The other reserved value is all
// ones.
TEST_P(HandleSpaceTest, HandsOutValuesInOrderSkippingLiveOnesAndTheReservedTwo) {
  const SpaceCase& c = GetParam();
  win32_internal::HandleSpace<int> space(c.first, 4);
  for (std::uint32_t value : c.live) {
    // Aiming the search at a free value makes Insert return exactly that value, which is how a
    // chosen slot is made live. The ASSERT stops the test if this setup did not work.
    space.SetNextForTest(value);
    ASSERT_EQ(space.Insert(0), value);
  }
  // Planting the live values moved the search position, so it has to be set again before the part
  // under test.
  space.SetNextForTest(c.next);
  std::vector<std::uint32_t> got;
  for (std::size_t i = 0; i < c.expected.size(); ++i) got.push_back(space.Insert(1));
  EXPECT_EQ(got, c.expected);
}

// In KernelSkipsLiveAfterWrap, 4 and 8 are taken and the search starts at 0xFFFFFFFC. That value
// is free and comes first; then 0 is reserved, 4 and 8 are live, and the next two results are 12
// and 16. Series that start at 2 wrap from 0xFFFFFFFE straight to 2 and so never meet 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandleSpaceTest,
    ::testing::Values(
        SpaceCase{"KernelFromStart", 4, 4, {}, {4, 8, 12}},
        SpaceCase{"KernelWrapsPastZero", 4, 0xFFFFFFF8u, {}, {0xFFFFFFF8u, 0xFFFFFFFCu, 4, 8}},
        SpaceCase{"KernelSkipsLiveAfterWrap", 4, 0xFFFFFFFCu, {4, 8}, {0xFFFFFFFCu, 12, 16}},
        SpaceCase{"WindowsWrapPastAllOnes", 2, 0xFFFFFFFAu, {}, {0xFFFFFFFAu, 0xFFFFFFFEu, 2, 6}},
        SpaceCase{"WindowsSkipLive", 2, 2, {6, 10}, {2, 14, 18}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Handles, ClosedValueIsNotHandedOutAgainSoonAndStaleCallsFail) {
  // The count covers the whole process, so the test works with differences from this baseline and
  // not with absolute numbers.
  const std::size_t liveBefore = LiveHandleCount();
  HANDLE closed = NewEvent(true, false);
  EXPECT_EQ(LiveHandleCount(), liveBefore + 1);
  ASSERT_TRUE(CloseHandle(closed));
  EXPECT_EQ(LiveHandleCount(), liveBefore);
  std::vector<HANDLE> later;
  for (int i = 0; i < 1000; ++i) {
    HANDLE h = NewEvent(false, false);
    EXPECT_NE(h, closed);
    later.push_back(h);
  }
  SetLastError(0);
  // Runs while the 1000 later events are still open. Had one of them been given the old value,
  // this call would succeed and set an unrelated event.
  EXPECT_FALSE(SetEvent(closed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LiveHandleCount(), liveBefore + later.size());
  for (HANDLE h : later) EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(LiveHandleCount(), liveBefore);
}

// Four threads issue 500 handles each and close them as they go. The set must end up with 4 * 500
// = 2000 entries, so a value may not come back during the run even after its handle was closed.
TEST(Handles, ThreadsCreatingAndClosingAtOnceNeverShareAValue) {
  std::vector<std::future<std::vector<HANDLE>>> parts;
  for (int t = 0; t < 4; ++t) {
    parts.push_back(std::async(std::launch::async, [] {
      std::vector<HANDLE> issued;
      for (int i = 0; i < 500; ++i) {
        HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        issued.push_back(h);
        // On each odd i the handle before it is closed, so inserts and removals interleave. At i =
        // 1 this closes issued[0], at i = 499 issued[498]; the odd entries are left for the loop
        // below.
        if (i % 2 == 1) CloseHandle(issued[i - 1]);  // keep the table changing
      }
      for (int i = 1; i < 500; i += 2) CloseHandle(issued[i]);
      return issued;
    }));
  }
  std::set<HANDLE> all;
  for (auto& p : parts) {
    for (HANDLE h : p.get()) {
      EXPECT_NE(h, 0u);
      EXPECT_NE(h, INVALID_HANDLE_VALUE);
      all.insert(h);
    }
  }
  EXPECT_EQ(all.size(), 2000u);
}

// A kernel object that is no event and only counts how often it is closed. The counter belongs to
// the test and has to outlive the object, because only a plain pointer to it is kept.
class CountingObject : public win32_internal::KernelObject {
 public:
  explicit CountingObject(std::atomic<int>* closes) : FCloses(closes) {}
  void Close() override { ++*FCloses; }

 private:
  std::atomic<int>* FCloses;
};

TEST(Handles, CloseHandleClosesOnceAndTheObjectLivesWhileHeld) {
  std::atomic<int> closes{0};
  HANDLE h = win32_internal::InsertObject(std::make_shared<CountingObject>(&closes));
  // The pointer returned shares ownership, so the object now has a second owner beside the handle
  // table and can be examined after the handle is gone.
  std::shared_ptr<win32_internal::KernelObject> held = win32_internal::FindObject(h);
  ASSERT_NE(held, nullptr);

  EXPECT_TRUE(CloseHandle(h));
  // Clearing the last error first proves that the code read below was set by the call in between
  // and is not left over from an earlier one.
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Still 1 after two CloseHandle calls: the refused one did not reach the object's Close.
  EXPECT_EQ(closes.load(), 1);
  EXPECT_EQ(win32_internal::FindObject(h), nullptr);
  EXPECT_EQ(held.use_count(), 1);  // only ours is left: the table let go
}

// The handle is valid but its object has the wrong type. Both the internal helpers and the public
// calls have to notice this, and the final CloseHandle shows that the refusals left the handle
// itself usable.
TEST(Handles, EventHelpersRefuseObjectsThatAreNoEvents) {
  std::atomic<int> closes{0};
  HANDLE h = win32_internal::InsertObject(std::make_shared<CountingObject>(&closes));
  EXPECT_FALSE(win32_internal::SignalEvent(h));
  EXPECT_FALSE(win32_internal::ResetEventObject(h));
  EXPECT_FALSE(SetEvent(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_TRUE(CloseHandle(h));
}

struct BadHandleCase {
  const char* name;
  // A function and not a value, so that the handle is made while the test runs. The case list
  // itself is built earlier, when the tests are registered.
  HANDLE (*make)();
};
void PrintTo(const BadHandleCase& c, std::ostream* os) { *os << c.name; }

class BadHandleTest : public ::testing::TestWithParam<BadHandleCase> {};

TEST_P(BadHandleTest, EveryCallFailsWithInvalidHandle) {
  const HANDLE h = GetParam().make();
  struct Call {
    const char* what;
    // Turns each function's own sign of failure, FALSE or WAIT_FAILED, into one yes or no, so that
    // a single loop can check them all.
    bool (*fails)(HANDLE);
  };
  const Call calls[] = {
      {"CloseHandle", [](HANDLE x) { return CloseHandle(x) == FALSE; }},
      {"SetEvent", [](HANDLE x) { return SetEvent(x) == FALSE; }},
      {"ResetEvent", [](HANDLE x) { return ResetEvent(x) == FALSE; }},
      {"WaitForSingleObject", [](HANDLE x) { return WaitForSingleObject(x, 0) == WAIT_FAILED; }},
  };
  for (const Call& call : calls) {
    // Reset for each call, otherwise the error left by the first would satisfy the check for the
    // rest.
    SetLastError(0);
    EXPECT_TRUE(call.fails(h)) << call.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << call.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadHandleTest,
                         ::testing::Values(BadHandleCase{"Zero", [] { return HANDLE{0}; }},
                                           BadHandleCase{"Invalid", [] { return INVALID_HANDLE_VALUE; }},
                                           BadHandleCase{"NeverIssued", [] { return HANDLE{0x7FFFFFF0u}; }},
                                           BadHandleCase{"Closed",
                                                         [] {
                                                           // Relies on closed values not being reissued soon:
                                                           // the value has to stay dead while all four calls
                                                           // are tried on it.
                                                           HANDLE h = NewEvent(true, true);
                                                           CloseHandle(h);
                                                           return h;
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Handles, NamedEventsAreRefused) {
  // A name asks for an event that can be shared, and this is refused outright. The failure value
  // is 0, not INVALID_HANDLE_VALUE, and the last error gives the reason.
  SetLastError(0);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "shared"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// --- Events and waits ---------------------------------------------------------

enum class Step { None, Set, Reset, SetThenReset };

// One scenario: create the event, apply the step, then wait twice. The second result tells whether
// the first wait used up the signal.
struct EventCase {
  const char* name;
  bool manualReset;
  bool initialState;
  Step step;
  DWORD timeout;
  DWORD firstWait;
  DWORD secondWait;  // a second wait with time-out 0
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class EventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventTest, WaitsSeeTheStateAndAutoResetConsumesIt) {
  const EventCase& c = GetParam();
  HANDLE event = NewEvent(c.manualReset, c.initialState);
  // SetThenReset enters both this block and the next, in that order, so the event ends up clear.
  if (c.step == Step::Set || c.step == Step::SetThenReset) {
    EXPECT_TRUE(SetEvent(event));
  }
  if (c.step == Step::Reset || c.step == Step::SetThenReset) {
    EXPECT_TRUE(ResetEvent(event));
  }

  const auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(event, c.timeout), c.firstWait);
  // Only the lower bound is checked, because a busy machine may wake the thread late but a wait
  // must not time out early. The clock starts before the call, so the measured span covers the
  // whole wait.
  if (c.firstWait == WAIT_TIMEOUT) {
    EXPECT_GE(Clock::now() - start, milliseconds(c.timeout));
  }
  EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
  EXPECT_TRUE(CloseHandle(event));
}

// AutoSetTwiceIsOneSignal starts set and is set again. The first wait succeeds and the second
// times out, so the state is a flag and not a count of signals.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventTest,
    ::testing::Values(
        EventCase{"ManualInitiallySet", true, true, Step::None, 0, WAIT_OBJECT_0, WAIT_OBJECT_0},
        EventCase{"AutoInitiallySet", false, true, Step::None, 0, WAIT_OBJECT_0, WAIT_TIMEOUT},
        EventCase{"ManualClearTimesOut", true, false, Step::None, 30, WAIT_TIMEOUT, WAIT_TIMEOUT},
        EventCase{"AutoClearTimesOut", false, false, Step::None, 30, WAIT_TIMEOUT, WAIT_TIMEOUT},
        EventCase{"ManualSet", true, false, Step::Set, 0, WAIT_OBJECT_0, WAIT_OBJECT_0},
        EventCase{"AutoSet", false, false, Step::Set, 0, WAIT_OBJECT_0, WAIT_TIMEOUT},
        EventCase{"AutoSetTwiceIsOneSignal", false, true, Step::Set, 0, WAIT_OBJECT_0, WAIT_TIMEOUT},
        EventCase{"ManualReset", true, true, Step::Reset, 0, WAIT_TIMEOUT, WAIT_TIMEOUT},
        EventCase{"AutoReset", false, true, Step::Reset, 0, WAIT_TIMEOUT, WAIT_TIMEOUT},
        EventCase{"SetThenReset", true, false, Step::SetThenReset, 10, WAIT_TIMEOUT, WAIT_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the manual-reset flag.
class InfiniteWaitTest : public ::testing::TestWithParam<bool> {};

TEST_P(InfiniteWaitTest, ASignalFromAnotherThreadEndsIt) {
  HANDLE event = NewEvent(GetParam(), false);
  std::thread setter([event] {
    // Gives the main thread time to be inside its wait. If the signal came first the result would
    // be the same, since the event stays set until a wait consumes it.
    std::this_thread::sleep_for(milliseconds(20));
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  // The wait can return while the setter is still inside SetEvent, so the thread is joined before
  // the handle is closed.
  setter.join();
  EXPECT_EQ(WaitForSingleObject(event, 0), GetParam() ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(ManualAndAuto, InfiniteWaitTest, ::testing::Bool());

struct ReleaseCase {
  const char* name;
  bool manualReset;
  int released;  // of three waiters, by one SetEvent
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

// Three threads wait on one clear event. With auto-reset one of them consumes the signal and the
// other two run into their 300 ms time-out, giving 1. With manual reset the event stays set, so a
// waiter that arrives late is released too, giving 3.
TEST_P(ReleaseTest, OneSetReleasesOneAutoWaiterOrAllManualWaiters) {
  const ReleaseCase& c = GetParam();
  HANDLE event = NewEvent(c.manualReset, false);
  std::vector<std::future<DWORD>> waits;
  for (int i = 0; i < 3; ++i) {
    waits.push_back(std::async(std::launch::async, [event] { return WaitForSingleObject(event, 300); }));
  }
  // Lets the waiters block first, well within their 300 ms, so that SetEvent meets threads that
  // are already waiting.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_TRUE(SetEvent(event));
  int released = 0;
  for (auto& w : waits) {
    DWORD result = w.get();
    // Without this check a WAIT_FAILED would be counted as a waiter that was simply not released.
    EXPECT_TRUE(result == WAIT_OBJECT_0 || result == WAIT_TIMEOUT) << result;
    released += result == WAIT_OBJECT_0 ? 1 : 0;
  }
  EXPECT_EQ(released, c.released);
  EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseTest,
                         ::testing::Values(ReleaseCase{"Auto", false, 1}, ReleaseCase{"Manual", true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

class CloseWhileWaitingTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(CloseWhileWaitingTest, ReleasesTheWaiterWithWaitFailed) {
  HANDLE event = NewEvent(true, false);
  auto waiter = std::async(std::launch::async, [event] {
    DWORD result = WaitForSingleObject(event, GetParam());
    // Read on the waiting thread because the last error is kept per thread; the main thread would
    // see its own value.
    return std::make_pair(result, GetLastError());
  });
  std::this_thread::sleep_for(milliseconds(30));
  // The limit of 5 s lies well below the 20 s time-out, so a waiter that merely ran out of time
  // fails the check below.
  const auto start = Clock::now();
  EXPECT_TRUE(CloseHandle(event));
  auto [result, error] = waiter.get();
  EXPECT_EQ(result, WAIT_FAILED);
  EXPECT_EQ(error, ERROR_INVALID_HANDLE);
  EXPECT_LT(Clock::now() - start, milliseconds(5000));  // released, not timed out
}

INSTANTIATE_TEST_SUITE_P(InfiniteAndLong, CloseWhileWaitingTest, ::testing::Values(INFINITE, DWORD{20000}));

// --- Last error, critical sections, pauses ------------------------------------

TEST(LastError, IsKeptPerThread) {
  // A marker value: the other thread sets its own last error twice, and 111 must still be here
  // afterwards.
  SetLastError(111);
  DWORD seenThere = 0;
  std::thread other([&seenThere] {
    SetLastError(0);
    CloseHandle(0x7FFFFFF4u);  // fails and sets its thread's error
    seenThere = GetLastError();
  });
  other.join();
  EXPECT_EQ(seenThere, ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLastError(), 111u);
}

TEST(CriticalSection, ExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  // The four threads add 20000 each, so the total is 80000 only if no read and write of one thread
  // interleaves with another's. A lost update would leave the sum short.
  long counter = 0;  // deliberately not atomic: the section alone protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        counter = counter + 1;
        LeaveCriticalSection(&section);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&section);
}

// Two enters need two leaves. After the first leave the depth goes from 2 to 1 and the other
// thread must still be shut out; the second leave lets it in.
TEST(CriticalSection, IsRecursiveAndHeldUntilLeftAsOftenAsEntered) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // would deadlock if not recursive
  std::atomic<bool> otherEntered{false};
  std::thread other([&] {
    EnterCriticalSection(&section);
    otherEntered = true;
    LeaveCriticalSection(&section);
  });
  LeaveCriticalSection(&section);
  // Time for the other thread to get in, should a single leave have been enough.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_FALSE(otherEntered.load());
  LeaveCriticalSection(&section);
  other.join();
  EXPECT_TRUE(otherEntered.load());
  DeleteCriticalSection(&section);
}

TEST(Sleep, PausesAtLeastTheGivenTime) {
  for (DWORD ms : {DWORD{1}, DWORD{15}}) {
    const auto start = Clock::now();
    Sleep(ms);
    // Only a minimum is required, since the scheduler may add any delay on top.
    EXPECT_GE(Clock::now() - start, milliseconds(ms));
  }
}

// --- Global memory ------------------------------------------------------------

class GlobalAllocTest : public ::testing::TestWithParam<std::size_t> {};

// Runs for sizes from 0 to 1 MiB. Even the request for 0 bytes must give a block that is not null,
// counts as live and can be freed.
TEST_P(GlobalAllocTest, GivesAWritableFixedBlockThatFreesOnce) {
  const std::size_t bytes = GetParam();
  const std::size_t liveBefore = LiveGlobalBlockCount();
  auto* block = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, bytes));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(LiveGlobalBlockCount(), liveBefore + 1);
  // The cast keeps the low 8 bits, so the pattern repeats every 256 bytes: offset 255 holds 255
  // and offset 256 holds 0 again.
  for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i);
  for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], static_cast<unsigned char>(i));
  // GlobalFree reports success with null and failure by returning the pointer it was given.
  EXPECT_EQ(GlobalFree(block), nullptr);
  SetLastError(0);
  EXPECT_EQ(GlobalFree(block), block);  // a second free is refused, not done
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LiveGlobalBlockCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlobalAllocTest,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{2048}, std::size_t{1} << 20));

struct AllocFailureCase {
  const char* name;
  UINT flags;
  std::size_t bytes;
  DWORD error;
};
void PrintTo(const AllocFailureCase& c, std::ostream* os) { *os << c.name; }

class GlobalAllocFailureTest : public ::testing::TestWithParam<AllocFailureCase> {};

// Each request must return null and set its own error. The movable one asks for just 16 bytes, so
// its flags are the only possible ground for refusal.
TEST_P(GlobalAllocFailureTest, FailsWithTheReason) {
  const AllocFailureCase& c = GetParam();
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(c.flags, c.bytes), nullptr);
  EXPECT_EQ(GetLastError(), c.error);
}

// SIZE_MAX would wrap around if anything were added to it for bookkeeping. SIZE_MAX / 2 + 1 would
// not wrap, yet is larger than any object can be, so a check for overflow alone does not cover it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalAllocFailureTest,
    ::testing::Values(AllocFailureCase{"Movable", 0x0002, 16, ERROR_INVALID_PARAMETER},
                      AllocFailureCase{"Absurd", GMEM_FIXED, SIZE_MAX, ERROR_NOT_ENOUGH_MEMORY},
                      AllocFailureCase{"BeyondAddressSpace", GMEM_FIXED, SIZE_MAX / 2 + 1, ERROR_NOT_ENOUGH_MEMORY}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalFree, RefusesMemoryItDidNotHandOut) {
  // A real address that did not come from GlobalAlloc. It has to be refused and returned
  // unchanged, whereas null counts as freed.
  int onStack = 0;
  SetLastError(0);
  EXPECT_EQ(GlobalFree(&onStack), &onStack);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// --- The process heap -----------------------------------------------------------

// The resident memory of the process, in bytes.
[[maybe_unused]] std::size_t ResidentBytes() {  // not with the sanitizers
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  // The first two fields are the total and the resident size, both in pages; the first is read
  // only to get past it. If the file cannot be read, the result is 0.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(HeapCompact, GivesFreedBlocksInsideTheHeapBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocator keeps its own heap";
#else
  // 16 MiB of blocks small enough to come from the heap itself, each
  // followed by a small one that stays, so that freeing them leaves holes
  // inside the heap that the allocator does not give back on its own.
  constexpr std::size_t kBlock = 64 * 1024, kCount = 256;
  std::vector<char*> blocks, fences;
  std::size_t written = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    fences.push_back(static_cast<char*>(std::malloc(64)));
    // Writing to the whole block makes its pages resident; memory that was only allocated would
    // not show up in the measurement.
    std::memset(blocks.back(), 1, kBlock);
    // Reads one byte per 4096, which is 16 per block and 4096 in all, each holding 1. Using the
    // sum in the check below keeps the compiler from dropping the writes.
    for (std::size_t at = 0; at < kBlock; at += 4096) written += blocks.back()[at];
  }
  ASSERT_EQ(written, kCount * kBlock / 4096);
  for (char* block : blocks) std::free(block);
  // Taken after the blocks were freed, so that the difference shows what HeapCompact gives back
  // and not what free did.
  const std::size_t before = ResidentBytes();

  // HeapCompact returns 0 here as well as when it refuses a handle, so only the last error tells
  // the two apart. It starts as an error to show that success clears it.
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HeapCompact(GetProcessHeap(), 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  const std::size_t after = ResidentBytes();
  // At least 12 of the 16 MiB must go. The rest is margin for pages at the edges of the holes,
  // which also hold parts of live fences. Adding on the right avoids an unsigned subtraction that
  // would wrap if memory had grown.
  EXPECT_GT(before, after + kBlock * kCount * 3 / 4)
      << "resident before " << before << ", after " << after;
  // The fences must stay allocated until the measurement is over, since they keep the holes from
  // merging.
  for (char* fence : fences) std::free(fence);
#endif
}

TEST(HeapCompact, RefusesAHandleThatIsNoHeap) {
  // A live handle of another kind, so the refusal has to come from checking for the heap and not
  // merely from an unknown value.
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (HANDLE handle : {event, INVALID_HANDLE_VALUE, HANDLE{0}}) {
    SetLastError(0);
    EXPECT_EQ(HeapCompact(handle, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  CloseHandle(event);
}

TEST(GlobalAlloc, BlocksAreDistinctAcrossThreads) {
  std::vector<std::future<std::vector<void*>>> parts;
  for (int t = 0; t < 4; ++t) {
    parts.push_back(std::async(std::launch::async, [] {
      std::vector<void*> blocks;
      for (int i = 0; i < 200; ++i) blocks.push_back(GlobalAlloc(GMEM_FIXED, 8));
      return blocks;
    }));
  }
  // Nothing is freed until all 4 * 200 blocks exist, so two equal addresses would mean one block
  // given out twice, not one reused after a free. The main thread then frees blocks that other
  // threads allocated.
  std::set<void*> all;
  for (auto& p : parts) {
    for (void* b : p.get()) {
      ASSERT_NE(b, nullptr);
      all.insert(b);
    }
  }
  EXPECT_EQ(all.size(), 800u);
  for (void* b : all) EXPECT_EQ(GlobalFree(b), nullptr);
}

}  // namespace
