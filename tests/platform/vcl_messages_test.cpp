// Messages that other threads send to the main thread's windows are handled
// by ProcessMessages, by the Qt loop and inside modal dialogs; a thread
// without Qt processes its own with ProcessMessages.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/vcl/forms.h"
#include "platform/vcl/modal_answers.h"
#include "platform/win32/messages.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT kPing = WM_USER + 1;

// A window on the calling thread that answers kPing with wParam + lParam and
// records on which thread it did.
struct PingWindow {
  std::atomic<DWORD> handledOn{0};
  std::atomic<int> handled{0};
  std::function<void()> onPing;
  HWND window = CreateMessageWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != kPing) return 0;
    handledOn = GetCurrentThreadId();
    ++handled;
    if (onPing) onPing();
    return static_cast<LRESULT>(w + l);
  });
  ~PingWindow() { DestroyWindow(window); }
};

TEST(Messages, ProcessMessagesHandlesWhatAnotherThreadSends) {
  PingWindow ping;
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] { result = SendMessageA(ping.window, kPing, 40, 2); });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (result == -1 && std::chrono::steady_clock::now() < deadline) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(1ms);
  }
  sender.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ping.handledOn, GetCurrentThreadId());
}

TEST(Messages, TheQtLoopHandlesWhatAnotherThreadSends) {
  PingWindow ping;
  QEventLoop loop;
  ping.onPing = [&] { loop.quit(); };
  QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] {
    std::this_thread::sleep_for(20ms);  // the loop runs by then
    result = SendMessageA(ping.window, kPing, 1, 2);
  });
  const int exitCode = loop.exec();
  sender.join();
  EXPECT_EQ(exitCode, 0) << "the loop timed out";
  EXPECT_EQ(result, 3);
  EXPECT_EQ(ping.handledOn, GetCurrentThreadId());
}

TEST(Messages, AModalMessageBoxHandlesWhatAnotherThreadSends) {
  modal_answers::Reset();
  PingWindow ping;
  // Only the handled message closes the box.
  ping.onPing = [] { modal_answers::Acknowledge(); };
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] {
    std::this_thread::sleep_for(50ms);
    result = SendMessageA(ping.window, kPing, 5, 5);
  });
  Application->ShowException(Exception("Waiting"));
  sender.join();
  EXPECT_EQ(result, 10);
  EXPECT_EQ(ping.handled, 1);
  EXPECT_EQ(modal_answers::Mismatches(), 0);
}

TEST(Messages, AThreadWithoutQtProcessesItsOwnMessages) {
  std::atomic<HWND> window{0};
  std::atomic<bool> stop{false};
  std::atomic<DWORD> workerId{0}, handledOn{0};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    window = CreateMessageWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
      if (msg == kPing) handledOn = GetCurrentThreadId();
      return static_cast<LRESULT>(w * 2);
    });
    while (!stop) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(1ms);
    }
    DestroyWindow(window);
  });
  while (window == 0) std::this_thread::sleep_for(1ms);
  const LRESULT result = SendMessageA(window, kPing, 21, 0);
  stop = true;
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(handledOn, workerId);
}

}  // namespace
