// TThread's life cycle, and the utility window around a window method.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/vcl/classes.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"
#include "tests/wait_until.h"

namespace {

using std::chrono::milliseconds;

// What a test thread saw, kept outside the object so that it survives a
// thread that deletes itself.
struct Record {
  std::atomic<int> executions{0};
  std::atomic<DWORD> executeThreadId{0};
  std::atomic<bool> destroyed{false};
  // Written only when the body returns normally: a body that throws leaves it false, whatever
  // Terminate did.
  std::atomic<bool> sawTermination{false};
};

// Runs a callable as the thread's Execute and notes what happened in a Record. It is created
// suspended because the base constructor runs before FRecord and FBody are set, and Execute reads
// both.
class TestThread : public TThread {
 public:
  TestThread(Record& record, std::function<void(TestThread&)> body)
      : TThread(true), FRecord(record), FBody(std::move(body)) {}
  // Execute uses this class's members: stop the thread before they go.
  ~TestThread() override {
    // A self-freeing object is deleted by its own thread, which would wait for itself here. In the
    // other case the thread must have ended before FBody is destroyed.
    if (!FreeOnTerminate.load()) {
      Terminate();
      WaitFor();
    }
    // Set before the base destructor runs, so it tells that this destructor got past the wait, not
    // that the base has finished.
    FRecord.destroyed = true;
  }

  using TThread::Terminated;
  void FreeAtEnd() { FreeOnTerminate = true; }

 protected:
  void Execute() override {
    // Counted before the body, so a run that throws is counted too.
    ++FRecord.executions;
    FRecord.executeThreadId = GetCurrentThreadId();
    if (FBody) FBody(*this);
    FRecord.sawTermination = Terminated();
  }

 private:
  // Only a reference: the Record must outlive the thread object, so the tests declare it first.
  Record& FRecord;
  std::function<void(TestThread&)> FBody;
};

class Threads : public ::testing::Test {
 protected:
  // Counts are compared with the number at the start of each test, so threads that already live do
  // not matter.
  void SetUp() override { FBaseline = TThread::LiveThreadCount(); }
  void TearDown() override {
    TThread::WaitForSelfFreeingThreads();
    EXPECT_EQ(TThread::LiveThreadCount(), FBaseline);
  }
  int FBaseline = 0;
};

TEST_F(Threads, ASuspendedThreadHasItsIdButRunsOnlyAfterResume) {
  Record record;
  auto thread = std::make_unique<TestThread>(record, nullptr);
  EXPECT_EQ(TThread::LiveThreadCount(), FBaseline + 1);
  EXPECT_TRUE(thread->Suspended());
  EXPECT_NE(thread->ThreadID(), 0u);
  EXPECT_NE(thread->ThreadID(), GetCurrentThreadId());
  // Gives a thread that wrongly started time to show itself in the count.
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(record.executions.load(), 0);

  thread->Resume();
  thread->Resume();  // a second Resume changes nothing
  thread->WaitFor();
  EXPECT_FALSE(thread->Suspended());
  EXPECT_EQ(record.executions.load(), 1);
  EXPECT_EQ(record.executeThreadId.load(), thread->ThreadID());
}

TEST_F(Threads, DestroyingANeverResumedThreadEndsItCleanly) {
  Record record;
  delete new TestThread(record, nullptr);
  EXPECT_TRUE(record.destroyed.load());
  EXPECT_EQ(record.executions.load(), 0);
}

TEST_F(Threads, TerminateIsSeenByTheLoopAndWaitForReturnsAfterIt) {
  Record record;
  std::atomic<int> rounds{0};
  TestThread thread(record, [&](TestThread& self) {
    while (!self.Terminated()) {
      ++rounds;
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  thread.Resume();
  // Without this wait Terminate could come before the first round, and the loop would never be
  // seen running.
  ASSERT_TRUE(WaitUntil([&] { return rounds.load() > 0; }));
  EXPECT_FALSE(thread.Terminated());
  thread.Terminate();
  thread.WaitFor();
  EXPECT_TRUE(record.sawTermination.load());
}

// No members of its own, so the base class's destructor may stop it.
std::atomic<int> spinnerState{0};  // 1 running, 2 saw the termination request
class Spinner : public TThread {
 public:
  Spinner() : TThread(true) {}

 protected:
  void Execute() override {
    spinnerState = 1;
    while (!Terminated()) std::this_thread::sleep_for(milliseconds(1));
    // Reached only after the loop has ended, so reading 2 right after the delete shows that the
    // destructor waited for Execute.
    spinnerState = 2;
  }
};

TEST_F(Threads, DestroyingARunningThreadTerminatesAndWaitsForIt) {
  spinnerState = 0;
  auto* thread = new Spinner;
  thread->Resume();
  ASSERT_TRUE(WaitUntil([] { return spinnerState.load() == 1; }));
  delete thread;
  EXPECT_EQ(spinnerState.load(), 2);
}

// When the free-when-finished flag is set: before Resume, or by Execute at its end.
class SelfFreeing : public Threads, public ::testing::WithParamInterface<bool> {};

TEST_P(SelfFreeing, TheThreadDeletesItsObjectAndTheCountsReturn) {
  const bool setInExecute = GetParam();
  constexpr int kThreads = 8;
  Record records[kThreads];
  std::atomic<bool> release{false};
  for (Record& record : records) {
    // Each thread is held until `release` is set. Otherwise one could finish and delete itself
    // before the live count is taken, and fewer than baseline + 8 would be seen. `release` is
    // captured by reference, so it must outlive all the threads.
    auto* thread = new TestThread(record, [setInExecute, &release](TestThread& self) {
      while (!release.load()) std::this_thread::sleep_for(milliseconds(1));
      // The thread sets the flag on itself while Execute is still running, so the object is
      // certain to exist.
      if (setInExecute) self.FreeAtEnd();
    });
    if (!setInExecute) thread->FreeAtEnd();
    thread->Resume();  // the object is not ours to touch any more
  }
  EXPECT_EQ(TThread::LiveThreadCount(), FBaseline + kThreads);
  release = true;
  // The records may be read only after this: `destroyed` is set by the threads themselves as they
  // delete their objects.
  TThread::WaitForSelfFreeingThreads();
  EXPECT_EQ(TThread::LiveThreadCount(), FBaseline);
  for (Record& record : records) {
    EXPECT_EQ(record.executions.load(), 1);
    EXPECT_TRUE(record.destroyed.load());
  }
}

INSTANTIATE_TEST_SUITE_P(FlagSetBeforeResumeOrAtTheEnd, SelfFreeing, ::testing::Bool());

TEST_F(Threads, AnExceptionInExecuteEndsOnlyTheThread) {
  Record record;
  TestThread thread(record, [](TestThread&) { throw std::runtime_error("execute"); });
  thread.Resume();
  thread.WaitFor();
  // Must stop the test on null, since rethrowing a null exception_ptr is undefined.
  ASSERT_NE(thread.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::runtime_error);
}

TEST_F(Threads, ThreadMessagesReachTheThreadOnceItHasPeekedAndFailAfterItsEnd) {
  Record record;
  std::atomic<bool> queueMade{false};
  std::atomic<WPARAM> received{0};
  TestThread thread(record, [&](TestThread& self) {
    MSG m;
    // Windows gives a thread its message queue when it first calls such a function. PM_NOREMOVE
    // leaves any message in place for the loop below, and queueMade is set only afterwards, so the
    // test does not post too early.
    PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE);
    queueMade = true;
    while (!self.Terminated()) {
      while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        // A message posted to a thread carries no window, hence the check for 0. The three posts
        // use 1, 42 and 2, so only the middle one can satisfy the wait for 42.
        if (m.hwnd == 0 && m.message == WM_USER + 0x100) received = m.wParam;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(thread.ThreadID(), WM_USER + 0x100, 1, 0));  // suspended: no queue yet
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  thread.Resume();
  ASSERT_TRUE(WaitUntil([&] { return queueMade.load(); }));
  EXPECT_TRUE(PostThreadMessageA(thread.ThreadID(), WM_USER + 0x100, 42, 0));
  EXPECT_TRUE(WaitUntil([&] { return received.load() == 42; }));
  thread.Terminate();
  thread.WaitFor();
  EXPECT_FALSE(PostThreadMessageA(thread.ThreadID(), WM_USER + 0x100, 2, 0));
}

TEST_F(Threads, AThreadReportsToAUtilityWindowOnTheMainThreadWithABlockingSend) {
  std::vector<TMessage> seen;
  const HWND window = AllocateHWnd([&](TMessage& message) {
    seen.push_back(message);
    // The reply depends on the argument: 0x0C gives 0x0D, so the sender's answer must have come
    // from this handler.
    message.Result = static_cast<LRESULT>(message.LParam) + 1;
  });
  ASSERT_NE(window, 0u);
  Record record;
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> answered{false};
  TestThread thread(record, [&](TestThread&) {
    answer = SendMessageA(window, 0x502, 0, 0x0C);
    answered = true;
  });
  thread.Resume();
  // The worker blocks in SendMessageA until this thread, which owns the window, handles messages.
  // The second callable does that between checks.
  ASSERT_TRUE(WaitUntil([&] { return answered.load(); }, [] { ProcessThreadMessages(); }));
  thread.WaitFor();
  EXPECT_EQ(answer.load(), 0x0D);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Msg, 0x502u);
  EXPECT_EQ(seen[0].WParam, 0u);
  EXPECT_EQ(seen[0].LParam, 0x0C);

  DeallocateHWnd(window);
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(window, 0x500, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageA(window, 0x500, 0, 0), 0);
  // Still one entry: neither the post nor the send reached the handler once the window was gone.
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Threads, WaitForHandlesWhatTheThreadSendsToTheWaiter) {
  std::vector<DWORD> handledOn;
  const HWND window = AllocateHWnd([&](TMessage& message) {
    handledOn.push_back(GetCurrentThreadId());
    message.Result = 1;
  });
  Record record;
  std::atomic<LRESULT> answer{0};
  {
    // The inner block destroys the thread before the window it sends to is deallocated.
    TestThread thread(record, [&](TestThread&) { answer = SendMessageA(window, 0x500, 0, 0); });
    thread.Resume();
    thread.WaitFor();  // no pumping here: WaitFor itself must answer the send
    EXPECT_EQ(answer.load(), 1);
  }
  // Compares the whole list, so the handler must have run exactly once, and on the waiting thread.
  EXPECT_EQ(handledOn, std::vector<DWORD>{GetCurrentThreadId()});
  DeallocateHWnd(window);
}

TEST(AllocateHWnd, RefusesAnEmptyMethod) {
  EXPECT_EQ(AllocateHWnd(nullptr), 0u);
  DeallocateHWnd(0);  // harmless
}

}  // namespace
