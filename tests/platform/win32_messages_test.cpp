// Windows, sent and posted messages, thread queues and the waker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "tests/wait_until.h"

namespace {

using std::chrono::milliseconds;

// Handles the thread's messages until `done` holds or 5 s have passed.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step = [] {
  // The default step, which handles what has arrived between checks. Tests that need a message to
  // stay queued pass an empty step instead.
  ProcessThreadMessages();
}) {
  return WaitUntil(done, step);
}

// Every test starts and ends with the main thread's queue empty and no waker.
class Messages : public ::testing::Test {
 protected:
  // Draining peeks at least once, and a first peek is what makes a queue accept thread messages.
  // Tests on this fixture can therefore post thread messages to the main thread without a peek of
  // their own.
  void SetUp() override { Drain(); }
  void TearDown() override {
    // Wakers set by the tests refer to locals of the test body, which has ended by now, so the
    // waker is removed before anything else is done with the queue.
    SetThreadMessageWaker({});
    Drain();
  }
  static void Drain() {
    MSG m;
    // A zero window and a zero range match every message, and PM_REMOVE takes each one out until
    // the queue is empty.
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
};

// A window on the calling thread that records what it is given.
struct Recorder {
  // Declared before hwnd, so both vectors exist before the window that fills them is created. The
  // procedure captures this, so a Recorder must stay at one address. No lock is needed as long as
  // the procedure runs on the owner thread, which the tests check.
  std::vector<MSG> seen;
  std::vector<DWORD> threads;
  HWND hwnd = CreateMessageWindow([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m;
    m.hwnd = w;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    seen.push_back(m);
    threads.push_back(GetCurrentThreadId());
    // The answer depends on wParam, so a sender can tell that its own message was handled: 20
    // gives 41 and 3 gives 7.
    return static_cast<LRESULT>(wp * 2 + 1);
  });
  // Has to run on the thread that created the window, as others are refused. If a test has already
  // destroyed the window, this call just returns FALSE.
  ~Recorder() { DestroyWindow(hwnd); }
};

TEST_F(Messages, ThreadIdsAreNonZeroStableAndDistinct) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::vector<std::future<DWORD>> others;
  // The threads need not be alive at the same time, so an id must not go straight from a finished
  // thread to a new one. With the main thread's, 9 distinct ids are expected.
  for (int i = 0; i < 8; ++i) others.push_back(std::async(std::launch::async, [] { return GetCurrentThreadId(); }));
  std::set<DWORD> ids{mine};
  for (auto& f : others) {
    DWORD id = f.get();
    EXPECT_NE(id, 0u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 9u);
}

TEST_F(Messages, SendFromTheOwnerCallsTheProcedureAtOnce) {
  Recorder window;
  // Nothing pumps here: on the owner thread the procedure runs inside the call and its result, 20
  // * 2 + 1, comes straight back. The negative lParam must keep its sign.
  EXPECT_EQ(SendMessageA(window.hwnd, WM_USER + 1, 20, -5), 41);
  ASSERT_EQ(window.seen.size(), 1u);
  EXPECT_EQ(window.seen[0].message, WM_USER + 1);
  EXPECT_EQ(window.seen[0].lParam, -5);
}

TEST_F(Messages, CreateMessageWindowRefusesAnEmptyProcedure) {
  SetLastError(0);
  EXPECT_EQ(CreateMessageWindow(nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// How the owner handles a message sent from another thread.
struct HandlerCase {
  const char* name;
  std::function<void()> handle;
};
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because Messages already derives from Test;
// TestWithParam would bring in a second Test base.
class CrossThreadSend : public Messages, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(CrossThreadSend, BlocksUntilTheOwnerHandlesItOnItsThread) {
  Recorder window;
  std::atomic<int> waked{0};
  // The waker runs on the sending thread, hence the atomic counter.
  SetThreadMessageWaker([&] { ++waked; });
  std::atomic<bool> returned{false};
  auto sender = std::async(std::launch::async, [&] {
    LRESULT r = SendMessageA(window.hwnd, WM_USER + 7, 3, 9);
    returned = true;
    return r;
  });
  // The empty step handles nothing, so a waker call shows that the message is queued while it is
  // still untouched.
  ASSERT_TRUE(PumpUntil([&] { return waked.load() > 0; }, [] {}));
  // Time in which a send that does not block would return and be caught by the next check.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_FALSE(returned.load()) << "the send returned before the owner handled it";
  EXPECT_TRUE(window.seen.empty());

  // Only now does the owner act, through the function under test. The sender then gets 3 * 2 + 1 =
  // 7.
  ASSERT_TRUE(PumpUntil([&] { return !window.seen.empty(); }, GetParam().handle));
  EXPECT_EQ(sender.get(), 7);
  ASSERT_EQ(window.seen.size(), 1u);
  EXPECT_EQ(window.threads[0], GetCurrentThreadId());
  EXPECT_EQ(window.seen[0].lParam, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, CrossThreadSend,
    ::testing::Values(HandlerCase{"ProcessThreadMessages", [] { EXPECT_TRUE(ProcessThreadMessages()); }},
                      HandlerCase{"PeekMessageA",
                                  [] {
                                    MSG m;
                                    // A sent message is handled inside the peek and never handed
                                    // out, so the call returns FALSE although it did run the
                                    // procedure.
                                    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
                                  }},
                      HandlerCase{"PeekMessageAWithAFilterThatMatchesNothing",
                                  [] {
                                    MSG m;
                                    // Neither the filter range nor PM_NOREMOVE holds back sent
                                    // messages; they apply only to what the peek would return.
                                    EXPECT_FALSE(PeekMessageA(&m, 0, 0x7000, 0x7001, PM_NOREMOVE));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is destroyed while a send to it is queued. The sender must get 0 and not the
// procedure's 5, and the procedure must not run, neither now nor in the later
// ProcessThreadMessages.
TEST_F(Messages, DestroyingTheWindowReleasesAWaitingSenderWithZero) {
  bool called = false;
  HWND hwnd = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    called = true;
    return 5;
  });
  std::atomic<int> waked{0};
  SetThreadMessageWaker([&] { ++waked; });
  auto sender = std::async(std::launch::async, [hwnd] { return SendMessageA(hwnd, WM_USER, 0, 0); });
  ASSERT_TRUE(PumpUntil([&] { return waked.load() > 0; }, [] {}));
  EXPECT_TRUE(DestroyWindow(hwnd));
  ASSERT_EQ(sender.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(sender.get(), 0);
  ProcessThreadMessages();
  EXPECT_FALSE(called);
}

TEST_F(Messages, TheEndOfTheOwnerThreadReleasesAWaitingSender) {
  std::promise<HWND> made;
  std::atomic<int> waked{0};
  std::atomic<bool> called{false};
  std::thread owner([&] {
    // A waker belongs to the thread that sets it. It is in place before the window handle is
    // published, so the main thread's message cannot be queued unnoticed.
    SetThreadMessageWaker([&] { ++waked; });
    made.set_value(CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
      called = true;
      return 1;
    }));
    // Leaves without handling anything once the message is queued.
    PumpUntil([&] { return waked.load() > 0; }, [] {});
  });
  const HWND hwnd = made.get_future().get();
  // Blocks until the owner thread has ended without handling the message. The 0 is the answer for
  // an abandoned send; the procedure would have returned 1.
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
  owner.join();
  EXPECT_FALSE(called.load());
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));  // its windows went with it
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Each thread has to serve incoming sends while it waits for the answer to its own. Main sends 10,
// the worker's procedure sends 11 back, main's window answers 11 * 2 + 1 = 23, and the worker adds
// 100, so main receives 123.
TEST_F(Messages, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  Recorder mainWindow;
  std::promise<HWND> made;
  std::atomic<bool> stop{false};
  // Here -1 stands for no answer yet; the real answer is 101, so the two cannot be confused.
  std::atomic<LRESULT> workerGot{-1};
  std::thread worker([&] {
    std::atomic<HWND> back{0};
    back = mainWindow.hwnd;
    // Its procedure sends back to the main thread while the main thread waits.
    HWND own = CreateMessageWindow([&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
      return SendMessageA(back, WM_USER + 2, wp + 1, 0) + 100;
    });
    // Published before the worker's own send, so that main can send to this window while the
    // worker is blocked.
    made.set_value(own);
    // And it sends to the main thread itself, with its own send outstanding.
    workerGot = SendMessageA(mainWindow.hwnd, WM_USER + 3, 50, 0);
    // The worker may have its answer before main has sent anything, so it goes on handling
    // messages until main says it is finished.
    PumpUntil([&] { return stop.load(); });
    DestroyWindow(own);
  });
  const HWND workerWindow = made.get_future().get();
  // Main sends to the worker while the worker is (or soon is) blocked sending to main.
  EXPECT_EQ(SendMessageA(workerWindow, WM_USER + 1, 10, 0), (11 * 2 + 1) + 100);
  ASSERT_TRUE(PumpUntil([&] { return workerGot.load() != -1; }));
  EXPECT_EQ(workerGot.load(), 50 * 2 + 1);
  stop = true;
  worker.join();
  for (DWORD t : mainWindow.threads) EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(Messages, SendToAnUnknownWindowGivesZero) {
  SetLastError(0);
  // A procedure may also answer 0, so the last error is what marks this as a failure.
  EXPECT_EQ(SendMessageA(0x7FFFFFF2u, WM_USER, 1, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The exception comes out of ProcessThreadMessages on the owner thread, while the sender is
// released with 0. Without that answer it would wait forever.
TEST_F(Messages, ASentMessageWhoseProcedureThrowsStillAnswersTheSender) {
  HWND hwnd = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { throw std::runtime_error("handler"); });
  std::atomic<int> waked{0};
  SetThreadMessageWaker([&] { ++waked; });
  auto sender = std::async(std::launch::async, [hwnd] { return SendMessageA(hwnd, WM_USER, 0, 0); });
  ASSERT_TRUE(PumpUntil([&] { return waked.load() > 0; }, [] {}));
  EXPECT_THROW(ProcessThreadMessages(), std::runtime_error);
  ASSERT_EQ(sender.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(sender.get(), 0);
  DestroyWindow(hwnd);
}

TEST_F(Messages, PostedWindowMessagesWaitForProcessingAndKeepTheirOrder) {
  Recorder window;
  std::thread poster([&] {
    for (WPARAM i = 0; i < 5; ++i) EXPECT_TRUE(PostMessageA(window.hwnd, WM_USER + 5, i, 0));
  });
  // After the join all five messages are queued, and since main has not pumped, the window must
  // still have seen none. A single ProcessThreadMessages then handles all five, and the next one
  // finds nothing.
  poster.join();
  EXPECT_TRUE(window.seen.empty());
  EXPECT_TRUE(ProcessThreadMessages());
  ASSERT_EQ(window.seen.size(), 5u);
  for (WPARAM i = 0; i < 5; ++i) EXPECT_EQ(window.seen[i].wParam, i);
  EXPECT_FALSE(ProcessThreadMessages());
}

TEST_F(Messages, PeekAndDispatchDeliverAPostedMessage) {
  Recorder window;
  ASSERT_TRUE(PostMessageA(window.hwnd, WM_USER + 9, 4, 77));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, window.hwnd);
  EXPECT_EQ(m.message, WM_USER + 9);
  EXPECT_EQ(m.lParam, 77);
  EXPECT_TRUE(window.seen.empty());  // PeekMessageA does not dispatch
  // Dispatching runs the procedure and passes its result on: 4 * 2 + 1 = 9.
  EXPECT_EQ(DispatchMessageA(&m), 9);
  EXPECT_EQ(window.seen.size(), 1u);
  EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
}

// One call handles only what was queued when it began. The message posted by the procedure waits
// for the next call, so each call adds exactly one to the count.
TEST_F(Messages, ProcessingDoesNotLoopOnAProcedureThatPostsAgain) {
  int calls = 0;
  HWND hwnd = 0;
  // Captures hwnd by reference, since the variable gets its value only after the procedure has
  // been handed over.
  hwnd = CreateMessageWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    ++calls;
    PostMessageA(hwnd, msg, 0, 0);
    return 0;
  });
  PostMessageA(hwnd, WM_USER, 0, 0);
  EXPECT_TRUE(ProcessThreadMessages());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ProcessThreadMessages());
  EXPECT_EQ(calls, 2);
  DestroyWindow(hwnd);
}

// The thread message is posted first, yet ProcessThreadMessages passes over it: it has no window
// and so no procedure to run. It stays queued for a later peek.
TEST_F(Messages, ProcessingLeavesThreadMessagesForPeek) {
  Recorder window;
  MSG m;
  PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE);  // the queue accepts thread messages from now on
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(window.hwnd, WM_USER + 2, 2, 0));
  EXPECT_TRUE(ProcessThreadMessages());
  EXPECT_EQ(window.seen.size(), 1u);
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, 0u);
  EXPECT_EQ(m.message, WM_USER + 1);
}

TEST_F(Messages, DestroyedWindowTakesItsPostedMessagesAndRefusesMore) {
  auto window = std::make_unique<Recorder>();
  const HWND hwnd = window->hwnd;
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER, 0, 0));
  // Stays valid after DestroyWindow, which ends the window but not the Recorder that owns the
  // vector.
  std::vector<MSG>* seen = &window->seen;
  ASSERT_TRUE(DestroyWindow(hwnd));
  // FALSE because the posted message went away with its window and nothing else is queued.
  EXPECT_FALSE(ProcessThreadMessages());
  EXPECT_TRUE(seen->empty());
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST_F(Messages, OnlyTheOwnerMayDestroyAWindow) {
  Recorder window;
  auto result = std::async(std::launch::async, [&] {
    BOOL ok = DestroyWindow(window.hwnd);
    // The error is read on the thread that made the refused call, as the main thread has its own
    // last error.
    return std::make_pair(ok, GetLastError());
  }).get();
  EXPECT_FALSE(result.first);
  EXPECT_EQ(result.second, ERROR_ACCESS_DENIED);
  EXPECT_EQ(SendMessageA(window.hwnd, WM_USER, 1, 0), 3);  // still alive
}

// The promises fix the order: main learns the id and posts too early, the target then peeks for
// the first time, and only after that does main post again. The same call fails before the peek
// and succeeds after it.
TEST_F(Messages, ThreadMessagesNeedTheTargetsFirstPeek) {
  std::promise<DWORD> id;
  std::promise<void> peeked;
  std::promise<void> posted;
  std::promise<MSG> got;
  std::thread target([&] {
    id.set_value(GetCurrentThreadId());
    posted.get_future().wait();  // main has tried once before our first peek
    MSG m;
    // The queue is still empty, so this returns FALSE, but from now on the thread accepts posted
    // thread messages.
    EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
    peeked.set_value();
    // The condition itself removes the message and keeps it in m, so no separate step is needed.
    ASSERT_TRUE(PumpUntil([&] { return PeekMessageA(&m, 0, 0, 0, PM_REMOVE) != FALSE; }, [] {}));
    got.set_value(m);
  });
  const DWORD targetId = id.get_future().get();
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(targetId, WM_USER + 0x100, 12, 34));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  posted.set_value();
  peeked.get_future().wait();
  EXPECT_TRUE(PostThreadMessageA(targetId, WM_USER + 0x100, 12, 34));
  MSG m = got.get_future().get();
  target.join();
  EXPECT_EQ(m.hwnd, 0u);
  EXPECT_EQ(m.message, WM_USER + 0x100);
  EXPECT_EQ(m.wParam, 12u);
  EXPECT_EQ(m.lParam, 34);

  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(targetId, WM_USER, 0, 0));  // the thread has ended
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  // An id that belongs to no running thread is refused in the same way as one whose thread has
  // ended.
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFFFu, WM_USER, 0, 0));
}

// Queue for each filter case, in posting order: thread 0x500, window A 0x401,
// thread 0x402, window B 0x600.
struct FilterCase {
  const char* name;
  int window;  // 0 any, 1 A, 2 B, -1 thread messages only
  UINT min;
  // Both limits belong to the range. If min and max are both 0, the range is not checked at all.
  UINT max;
  std::vector<UINT> expected;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class PeekFilter : public Messages, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PeekFilter, TakesOnlyMatchingMessagesInOrder) {
  const FilterCase& c = GetParam();
  Recorder a;
  Recorder b;
  // Works without a peek in this test because the fixture's SetUp has already peeked on this
  // thread.
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), 0x500, 0, 0));
  ASSERT_TRUE(PostMessageA(a.hwnd, 0x401, 0, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), 0x402, 0, 0));
  ASSERT_TRUE(PostMessageA(b.hwnd, 0x600, 0, 0));
  // All ones in place of a window selects messages posted to the thread, while 0 selects both
  // kinds.
  const HWND filter = c.window == 1 ? a.hwnd : c.window == 2 ? b.hwnd : c.window == -1 ? 0xFFFFFFFFu : 0;

  MSG m;
  // This peek must leave the queue as it was. The loop below starts again from the first match, so
  // a message removed here would be missing from its result.
  ASSERT_TRUE(PeekMessageA(&m, filter, c.min, c.max, PM_NOREMOVE) == !c.expected.empty());
  if (!c.expected.empty()) {
    EXPECT_EQ(m.message, c.expected[0]) << "PM_NOREMOVE returns the first";
  }
  std::vector<UINT> got;
  while (PeekMessageA(&m, filter, c.min, c.max, PM_REMOVE)) got.push_back(m.message);
  EXPECT_EQ(got, c.expected);

  int rest = 0;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) ++rest;
  // What the filter did not take must still be there. ThreadOnly, for example, takes 0x500 and
  // 0x402 and leaves two of the four.
  EXPECT_EQ(rest, 4 - static_cast<int>(c.expected.size()));
}

// Range lets 0x400 to 0x4FF through and so takes 0x401 and 0x402, skipping 0x500 in front of them.
// WindowAndRangeMiss shows that both conditions must hold: window A's only message is 0x401, below
// its range.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeekFilter,
    ::testing::Values(FilterCase{"Everything", 0, 0, 0, {0x500, 0x401, 0x402, 0x600}},
                      FilterCase{"WindowA", 1, 0, 0, {0x401}},
                      FilterCase{"WindowB", 2, 0, 0, {0x600}},
                      FilterCase{"ThreadOnly", -1, 0, 0, {0x500, 0x402}},
                      FilterCase{"Range", 0, 0x400, 0x4FF, {0x401, 0x402}},
                      FilterCase{"SingleId", 0, 0x500, 0x500, {0x500}},
                      FilterCase{"WindowAndRangeMiss", 1, 0x500, 0x600, {}},
                      FilterCase{"ThreadOnlyRange", -1, 0x401, 0x4FF, {0x402}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Messages, TheWakerRunsOnTheQueuingThreadUntilRemoved) {
  Recorder window;
  MSG m;
  PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE);
  std::mutex lock;
  std::vector<DWORD> wakes;
  // Runs on whichever thread queues a message, so the vector needs the lock. The lock is held only
  // briefly here, as the posting thread waits for the waker to return.
  SetThreadMessageWaker([&] {
    std::lock_guard<std::mutex> guard(lock);
    wakes.push_back(GetCurrentThreadId());
  });
  const DWORD mainId = GetCurrentThreadId();
  DWORD posterId = 0;
  std::thread poster([&] {
    posterId = GetCurrentThreadId();
    PostMessageA(window.hwnd, WM_USER, 0, 0);
    PostThreadMessageA(mainId, WM_USER, 0, 0);
  });
  poster.join();
  {
    std::lock_guard<std::mutex> guard(lock);
    // Each of the two posts wakes once, and both calls ran on the poster's thread rather than on
    // main.
    EXPECT_EQ(wakes, (std::vector<DWORD>{posterId, posterId}));
  }
  auto sender = std::async(std::launch::async, [&] { return SendMessageA(window.hwnd, WM_USER, 1, 0); });
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> guard(lock);
    return wakes.size() == 3;
  }, [] {}));
  // Uses the default step, because the sender becomes ready only once main has handled its
  // message.
  ASSERT_TRUE(PumpUntil([&] { return sender.wait_for(milliseconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(sender.get(), 3);

  SetThreadMessageWaker({});
  // Joined at once, so the post is complete and a waker call would already have been counted.
  std::thread([&] { PostMessageA(window.hwnd, WM_USER, 0, 0); }).join();
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(wakes.size(), 3u);
}

TEST_F(Messages, HandleSentMessagesLeavesPostedOnes) {
  Recorder window;
  std::atomic<int> waked{0};
  SetThreadMessageWaker([&] { ++waked; });
  ASSERT_TRUE(PostMessageA(window.hwnd, WM_USER + 1, 1, 0));
  auto sender = std::async(std::launch::async, [&] { return SendMessageA(window.hwnd, WM_USER + 2, 2, 0); });
  // One wake comes from main's own post and one from the send, so at 2 both messages are known to
  // be queued.
  ASSERT_TRUE(PumpUntil([&] { return waked.load() == 2; }, [] {}));
  // The sent message is handled ahead of the posted one, though it came second. The sender gets 2
  // * 2 + 1 = 5 and the post waits for ProcessThreadMessages.
  EXPECT_TRUE(HandleSentMessages());
  EXPECT_EQ(sender.get(), 5);
  ASSERT_EQ(window.seen.size(), 1u);
  EXPECT_EQ(window.seen[0].message, WM_USER + 2);
  EXPECT_FALSE(HandleSentMessages());
  EXPECT_TRUE(ProcessThreadMessages());
  ASSERT_EQ(window.seen.size(), 2u);
  EXPECT_EQ(window.seen[1].message, WM_USER + 1);
}

// Four threads each alternate 200 posts with 200 sends to one window. Order is promised only
// within each sender's posts, so these are recorded per thread and compared with 0 to 199.
TEST_F(Messages, ManySendersAndPostersAreAllServedOnTheOwnerThreadInOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::vector<LPARAM>> postedBy(kThreads);
  int sentSeen = 0;
  const DWORD mainId = GetCurrentThreadId();
  bool allOnMain = true;
  const HWND hwnd = CreateMessageWindow([&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    // Once false it stays false, so a single call on a wrong thread is enough to fail the test.
    allOnMain = allOnMain && GetCurrentThreadId() == mainId;
    // The sender puts its index in wParam and its running number in lParam. Only the main thread
    // should get here, so the vectors have no lock.
    if (msg == WM_USER + 1) postedBy[wp].push_back(lp);
    if (msg == WM_USER + 2) ++sentSeen;
    return lp * 3;
  });
  std::atomic<int> finished{0};
  std::atomic<int> wrongAnswers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (LPARAM i = 0; i < kEach; ++i) {
        PostMessageA(hwnd, WM_USER + 1, t, i);
        // Each send must return the answer to its own message, i * 3, and not that of another
        // thread's send.
        if (SendMessageA(hwnd, WM_USER + 2, t, i) != i * 3) ++wrongAnswers;
      }
      ++finished;
    });
  }
  EXPECT_TRUE(PumpUntil([&] { return finished.load() == kThreads; }));
  for (auto& t : threads) t.join();
  // The pump stops as soon as all threads have finished, which may leave posts in the queue; this
  // handles the remainder before the counts are checked.
  ProcessThreadMessages();
  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_EQ(sentSeen, kThreads * kEach);
  EXPECT_TRUE(allOnMain);
  for (const auto& posts : postedBy) {
    ASSERT_EQ(posts.size(), static_cast<std::size_t>(kEach));
    for (LPARAM i = 0; i < kEach; ++i) EXPECT_EQ(posts[i], i);
  }
  DestroyWindow(hwnd);
}

TEST_F(Messages, PeekMessageARefusesANullRecord) {
  SetLastError(0);
  // With nowhere to store a message the call must fail with an error of its own, as a plain FALSE
  // would also mean an empty queue.
  EXPECT_FALSE(PeekMessageA(nullptr, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
