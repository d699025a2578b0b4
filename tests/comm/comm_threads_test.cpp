// The worker threads on their own, reporting to a window of the test.
#include <thread>

#include "comm_test_support.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"

namespace {

using Kind = CommCallKind;

struct Report {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Report&) const = default;
};

class CommWorkerThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = CreateFileA("COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, 0);
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    SetCommMask(port_, EV_RXCHAR | EV_BREAK | EV_ERR);
    window_ = CreateMessageWindow([this](HWND, UINT message, WPARAM w, LPARAM l) -> LRESULT {
      reports_.push_back({message, w, l});
      return 0;
    });
    loopLeft_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    CloseHandle(loopLeft_);
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    TThread::WaitForSelfFreeingThreads();
  }
  // As Close does: request the end, wake, and wait for the loop to be left
  // while handling the reports still being sent.
  void EndThread(TThread* thread, HANDLE wakeEvent) {
    thread->Terminate();
    SetEvent(wakeEvent);
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(loopLeft_, 0) == WAIT_OBJECT_0; }));
  }

  ShortPauses pauses_;
  FakeCommDevice device_{"COM11"};
  HANDLE port_ = INVALID_HANDLE_VALUE;
  HWND window_ = 0;
  HANDLE loopLeft_ = 0;
  std::vector<Report> reports_;
};

TEST_F(CommWorkerThreads, WatcherReportsOneWakeAsErrorThenBreakThenReceive) {
  auto* watcher = new TCommReceiveThread(port_, window_);
  watcher->FLoopLeft = loopLeft_;
  watcher->Resume();

  // The first wake's report blocks the watcher until this thread handles it;
  // meanwhile the line collects a parity error, a break and a byte.
  device_.Receive("a");
  ASSERT_TRUE(device_.WaitForCalls(Kind::ClearCommError, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  device_.ReceiveLineErrors(CE_RXPARITY);
  device_.ReceiveBreak();
  device_.Receive("b");
  ASSERT_TRUE(PumpUntil([&] { return reports_.size() >= 4; }));
  PumpFor(std::chrono::milliseconds(20));

  const std::vector<Report> expected = {
      {WM_COMMRECEIVE, 0, 0},
      {WM_COMMERROR, 0, CE_RXPARITY},
      {WM_COMMBREAK, 0, static_cast<LPARAM>(EV_RXCHAR | EV_BREAK | EV_ERR)},
      {WM_COMMRECEIVE, 0, 0},
  };
  EXPECT_EQ(reports_, expected);

  EndThread(watcher, watcher->FCommEvent.load());
  // Its last driver call lets go of the line events.
  const auto masks = device_.CallsOf(Kind::SetCommMask);
  ASSERT_FALSE(masks.empty());
  EXPECT_EQ(masks.back().value, 0u);
  EXPECT_FALSE(device_.WaitPending());
}

TEST_F(CommWorkerThreads, WatcherWokenToEndReportsNothing) {
  auto* watcher = new TCommReceiveThread(port_, window_);
  watcher->FLoopLeft = loopLeft_;
  watcher->Resume();
  ASSERT_TRUE(device_.WaitUntilWaitPending());
  EndThread(watcher, watcher->FCommEvent.load());
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(device_.CountOf(Kind::ClearCommError), 0u);
}

TEST_F(CommWorkerThreads, EndRequestedBeforeTheWatcherRunsIsStillSeen) {
  auto* watcher = new TCommReceiveThread(port_, window_);
  watcher->FLoopLeft = loopLeft_;
  // The wake event does not exist yet: only the request can end the loop.
  watcher->Terminate();
  watcher->Resume();
  ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(loopLeft_, 0) == WAIT_OBJECT_0; },
                        std::chrono::seconds(2)));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(CommWorkerThreads, WatcherAfterAFailedWaitReportsNothingUntilEnded) {
  auto* watcher = new TCommReceiveThread(port_, window_);
  watcher->FLoopLeft = loopLeft_;
  SetCommMask(port_, 0);  // WaitCommEvent fails at once without a mask
  watcher->Resume();
  ASSERT_TRUE(device_.WaitForCalls(Kind::WaitCommEvent, 1));
  device_.Receive("x");
  PumpFor(std::chrono::milliseconds(60));
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(device_.CountOf(Kind::WaitCommEvent), 1u);  // no busy retry
  EndThread(watcher, watcher->FCommEvent.load());
}

}  // namespace
