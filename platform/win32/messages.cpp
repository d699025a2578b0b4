// Windows, sent and posted messages, PeekMessageA and the waker.
#include <algorithm>
#include <chrono>

#include "platform/win32/handles.h"
#include "platform/win32/message_queue.h"

using namespace win32_internal;

namespace {

// Cannot collide with a window: its remainder by 4 is 3, while window values leave 2.
constexpr HWND kThreadMessagesOnly = 0xFFFFFFFFu;  // PeekMessageA's filter for hwnd 0

// Milliseconds since the first call in the process, not since system start. The cast keeps the low
// bits, so the value wraps to 0 after about 49.7 days.
DWORD MessageTime() {
  static const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window == kThreadMessagesOnly) {
    if (message.hwnd != 0) return false;
  } else if (window != 0 && message.hwnd != window) {
    return false;
  }
  // Two zeros mean no range. Otherwise both ends are included: 0x0400 to 0x0400 accepts WM_USER
  // alone, and a minimum above the maximum accepts nothing.
  if (filterMin == 0 && filterMax == 0) return true;
  return filterMin <= message.message && message.message <= filterMax;
}

// The window's procedure if the window is alive and belongs to `queue`.
std::shared_ptr<Window> OwnWindow(HWND hwnd, const std::shared_ptr<ThreadQueue>& queue) {
  std::lock_guard<std::mutex> guard(TablesLock());
  std::shared_ptr<Window> window = FindWindowLocked(hwnd);
  if (window == nullptr || window->owner != queue) return nullptr;
  return window;
}

// Runs one sent message on its window's thread and answers the sender; the
// sender is answered (with 0) even when the procedure throws.
void Deliver(const std::shared_ptr<SentMessage>& message, const std::shared_ptr<ThreadQueue>& queue) {
  // Looked up again at delivery, since the window may have gone after the message was queued. The
  // local reference keeps the procedure alive even if it destroys its own window.
  std::shared_ptr<Window> window = OwnWindow(message->hwnd, queue);
  if (window == nullptr) {
    Complete(message, 0);
    return;
  }
  LRESULT result = 0;
  try {
    result = window->procedure(message->hwnd, message->message, message->wParam, message->lParam);
  } catch (...) {
    Complete(message, 0);
    // The exception goes on to whoever is processing messages on this thread; the sender sees only
    // the 0.
    throw;
  }
  Complete(message, result);
}

// Runs until the queue is empty, including messages that arrive meanwhile. No lock is held during
// a procedure, so it may send, post or destroy windows.
bool HandleSentQueue(const std::shared_ptr<ThreadQueue>& queue) {
  bool handled = false;
  for (;;) {
    std::shared_ptr<SentMessage> message;
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      if (queue->sent.empty()) break;
      // Taken off before delivery: a procedure that itself sends or peeks comes back into this
      // function and must not meet the same message again.
      message = std::move(queue->sent.front());
      queue->sent.pop_front();
    }
    Deliver(message, queue);
    handled = true;
  }
  return handled;
}

bool Enqueue(const std::shared_ptr<ThreadQueue>& queue, const MSG& message) {
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    // The caller found the queue under the tables' lock but has released it since, so the thread
    // may have ended in between.
    if (!queue->alive) return false;
    if (message.hwnd == 0 && !queue->acceptsThreadMessages) return false;
    queue->posted.push_back(message);
  }
  queue->Announce();
  return true;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = MessageTime();
  return m;
}

}  // namespace

HWND CreateMessageWindow(WindowProcedure procedure) {
  if (!procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto window = std::make_shared<Window>();
  // Must come before TablesLock is taken: on a thread's first use CurrentQueue takes that same
  // lock.
  window->owner = CurrentQueue();
  window->procedure = std::move(procedure);
  std::lock_guard<std::mutex> guard(TablesLock());
  return InsertWindowLocked(std::move(window));
}

BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> guard(TablesLock());
    window = FindWindowLocked(hwnd);
    if (window == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // As on the system, only the owning thread may destroy a window.
    if (window->owner->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The local `window` still holds a reference, so the procedure is not destroyed under the
    // lock.
    RemoveWindowLocked(hwnd);
  }
  // Other threads blocked in SendMessageA on this window return 0 from here on.
  DropWindowMessages(window->owner, hwnd);
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD self = GetCurrentThreadId();
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> guard(TablesLock());
    window = FindWindowLocked(hwnd);
  }
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A direct call, with no lock held and ahead of anything already queued. The local reference
  // lets the procedure destroy its own window during the call.
  if (window->owner->threadId == self) {
    return window->procedure(hwnd, message, wParam, lParam);
  }

  const std::shared_ptr<ThreadQueue> sender = CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = sender;
  const std::shared_ptr<ThreadQueue>& owner = window->owner;
  {
    // Queued under the tables' lock, so a DestroyWindow that runs meanwhile
    // either finds the message and answers it, or came first and we fail here.
    std::lock_guard<std::mutex> tables(TablesLock());
    // Compares the object as well as the handle, so the message goes only to the window found
    // above.
    if (FindWindowLocked(hwnd) != window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    std::lock_guard<std::mutex> guard(owner->lock);
    if (!owner->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner->sent.push_back(sent);
  }
  owner->Announce();

  // Wait for the answer, handling what other threads send to this one
  // meanwhile: two threads that send to each other do not deadlock.
  std::unique_lock<std::mutex> guard(sender->lock);
  for (;;) {
    // Tested before every wait, under the lock Complete uses, so an answer that came while the
    // lock was released below is not missed.
    if (sent->done) return sent->result;
    if (!sender->sent.empty()) {
      // HandleSentQueue locks this same mutex and runs procedures, so it must be released first.
      guard.unlock();
      HandleSentQueue(sender);
      guard.lock();
      continue;
    }
    // Posted messages and spurious wake-ups end this wait too; the loop then tests again and
    // leaves posted messages queued.
    sender->changed.wait(guard);
  }
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window the system posts a thread message to the caller.
  if (hwnd == 0) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
  std::shared_ptr<ThreadQueue> owner;
  {
    std::lock_guard<std::mutex> guard(TablesLock());
    std::shared_ptr<Window> window = FindWindowLocked(hwnd);
    // Only the owner is kept. If the window is destroyed before the message is queued, the post
    // still succeeds and the message is discarded when it is dispatched.
    if (window != nullptr) owner = window->owner;
  }
  if (owner == nullptr || !Enqueue(owner, MakeMessage(hwnd, message, wParam, lParam))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> queue;
  {
    std::lock_guard<std::mutex> guard(TablesLock());
    queue = FindQueueLocked(threadId);
  }
  // Fails alike for an unknown id, an ended thread and one that has not yet called PeekMessageA.
  if (queue == nullptr || !Enqueue(queue, MakeMessage(0, message, wParam, lParam))) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (message == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    // Set before sent messages are handled, so a procedure run by the next step can already post
    // thread messages to this thread.
    queue->acceptsThreadMessages = true;
  }
  HandleSentQueue(queue);

  // Locked only now, after the procedures have run; whatever they posted is part of this search.
  std::lock_guard<std::mutex> guard(queue->lock);
  for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *message = *it;
    // Erasing invalidates the iterator, which is harmless only because the function returns at
    // once. Without PM_REMOVE the same message is found again next time.
    if ((removeFlags & PM_REMOVE) != 0) queue->posted.erase(it);
    return TRUE;
  }
  return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == 0) return 0;  // thread messages have no procedure
  // A window of another thread is refused just like a destroyed one, so a procedure runs only on
  // its owner's thread.
  std::shared_ptr<Window> window = OwnWindow(message->hwnd, CurrentQueue());
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

bool ProcessThreadMessages() {
  const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  bool handled = HandleSentQueue(queue);

  // Only the window messages queued now: a procedure that posts again
  // leaves its message for the next round instead of looping here forever.
  std::size_t budget = 0;
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    // With window, thread, window queued, the budget is 2. If the first procedure posts another
    // window message, it lands at the back and is still there after both rounds.
    for (const MSG& m : queue->posted) budget += m.hwnd != 0 ? 1 : 0;
  }
  for (; budget > 0; --budget) {
    MSG next;
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      auto it = std::find_if(queue->posted.begin(), queue->posted.end(),
                             [](const MSG& m) { return m.hwnd != 0; });
      // A procedure may have removed messages itself, by peeking or by destroying a window, so
      // fewer can remain than were counted.
      if (it == queue->posted.end()) break;
      next = *it;
      // Removed before the call, for the same re-entry reason as sent messages, and searched
      // afresh each round because procedures change the queue.
      queue->posted.erase(it);
    }
    handled = true;
    // Null when the window was destroyed after the message was posted; the message is then dropped
    // but still counts as handled.
    if (std::shared_ptr<Window> window = OwnWindow(next.hwnd, queue)) {
      window->procedure(next.hwnd, next.message, next.wParam, next.lParam);
    }
    // The call stands on the left of || so that it always runs; the other way round, `handled`
    // being true would skip it and keep senders waiting.
    handled = HandleSentQueue(queue) || handled;
  }
  return handled;
}

bool HandleSentMessages() { return HandleSentQueue(CurrentQueue()); }

void SetThreadMessageWaker(std::function<void()> waker) {
  const std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  // Waits for a running waker to finish. Installing one does not announce messages already queued,
  // so those need a processing call of their own.
  std::lock_guard<std::mutex> guard(queue->wakerLock);
  queue->waker = std::move(waker);
}
