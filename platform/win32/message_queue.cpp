// Thread identifiers, the tables of queues and windows, and a thread's end.
#include "platform/win32/message_queue.h"

#include <atomic>
#include <map>
#include <vector>

#include "platform/win32/handle_space.h"

namespace win32_internal {
namespace {

// Windows take the values two above a multiple of 4; kernel handles the
// multiples of 4 (handles.cpp).
constexpr std::uint32_t kFirstWindow = 2;
// The step keeps every window value at remainder 2 when divided by 4 (2, 6, 10 and so on), so it
// must stay a multiple of 4.
constexpr std::uint32_t kWindowStride = 4;

struct Tables {
  std::mutex lock;
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  HandleSpace<std::shared_ptr<Window>> windows{kFirstWindow, kWindowStride};
};

// Never destroyed: detached threads may end after main has returned.
Tables& TheTables() {
  static Tables* tables = new Tables;
  return *tables;
}

// Starts at 1 because 0 means "no id yet" in GetCurrentThreadId.
std::atomic<DWORD> nextThreadId{1};

// The calling thread's queue; its destructor ends the thread's messaging.
struct ThreadState {
  std::shared_ptr<ThreadQueue> queue;
  ~ThreadState() { End(); }

  // Runs from EndThreadMessages and again from the destructor at thread exit. The queue is moved
  // out first, so a second run finds nothing and returns.
  void End() {
    std::shared_ptr<ThreadQueue> ending = std::move(queue);
    queue = nullptr;
    if (ending == nullptr) return;

    std::vector<std::shared_ptr<Window>> windows;
    {
      Tables& tables = TheTables();
      std::lock_guard<std::mutex> guard(tables.lock);
      // Leaving the tables comes before clearing the queue: SendMessageA queues under the tables'
      // lock, so afterwards no sender can find these windows, and earlier messages are already in
      // `sent`.
      tables.queues.erase(ending->threadId);
      auto& entries = tables.windows.Entries();
      for (auto it = entries.begin(); it != entries.end();) {
        if (it->second->owner == ending) {
          // Only the reference moves out here. Destroying a procedure under this lock could
          // deadlock if something it captured calls back into the window functions.
          windows.push_back(std::move(it->second));
          it = entries.erase(it);
        } else {
          ++it;
        }
      }
    }
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
      std::lock_guard<std::mutex> guard(ending->lock);
      // A poster may have fetched this queue before it left the tables; Enqueue checks this flag
      // under the same lock and fails.
      ending->alive = false;
      waiting.swap(ending->sent);
      ending->posted.clear();
    }
    {
      // Waits for a waker that is running now; after this block none runs for the ended thread.
      std::lock_guard<std::mutex> guard(ending->wakerLock);
      ending->waker = nullptr;
    }
    // Each answer takes its sender's queue lock, so the messages were swapped out and the thread's
    // own lock released first.
    for (const auto& message : waiting) Complete(message, 0);
    // The window procedures die here, outside every lock.
  }
};

thread_local ThreadState threadState;

}  // namespace

void ThreadQueue::Announce() {
  changed.notify_all();
  // The waker runs with this non-recursive lock held, so it must not queue to this same thread or
  // replace its waker from within.
  std::lock_guard<std::mutex> guard(wakerLock);
  if (waker) waker();
}

// After EndThreadMessages a further call registers a fresh queue under the same thread id, again
// closed to thread messages until PeekMessageA.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (threadState.queue == nullptr) {
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    tables.queues[queue->threadId] = queue;
    threadState.queue = std::move(queue);
  }
  return threadState.queue;
}

std::mutex& TablesLock() { return TheTables().lock; }

std::shared_ptr<ThreadQueue> FindQueueLocked(DWORD threadId) {
  auto& queues = TheTables().queues;
  auto it = queues.find(threadId);
  return it == queues.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindWindowLocked(HWND hwnd) {
  std::shared_ptr<Window>* entry = TheTables().windows.Find(hwnd);
  // Returns a copy of the reference, so the window stays usable after the caller releases
  // TablesLock, even if it is destroyed meanwhile.
  return entry == nullptr ? nullptr : *entry;
}

HWND InsertWindowLocked(std::shared_ptr<Window> window) {
  // Taken before the move empties `window`. The handle is stored while the lock is still held, so
  // no lookup sees a window without it.
  Window* raw = window.get();
  raw->hwnd = TheTables().windows.Insert(std::move(window));
  return raw->hwnd;
}

std::shared_ptr<Window> RemoveWindowLocked(HWND hwnd) {
  std::shared_ptr<Window> window;
  TheTables().windows.Remove(hwnd, window);
  return window;
}

void Complete(const std::shared_ptr<SentMessage>& message, LRESULT result) {
  const std::shared_ptr<ThreadQueue>& sender = message->sender;
  {
    std::lock_guard<std::mutex> guard(sender->lock);
    // Written under the lock that the sender holds while testing `done`, so the wake-up cannot
    // fall between its test and its wait.
    message->result = result;
    message->done = true;
  }
  sender->changed.notify_all();
}

// Call this after the window has left the table; otherwise SendMessageA could still queue a
// message behind the sweep.
void DropWindowMessages(const std::shared_ptr<ThreadQueue>& queue, HWND hwnd) {
  std::vector<std::shared_ptr<SentMessage>> dropped;
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    for (auto it = queue->sent.begin(); it != queue->sent.end();) {
      if ((*it)->hwnd == hwnd) {
        dropped.push_back(std::move(*it));
        it = queue->sent.erase(it);
      } else {
        ++it;
      }
    }
    std::erase_if(queue->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  }
  // Answered only after the queue's lock is released, because Complete locks another queue and two
  // queue locks are never held together.
  for (const auto& message : dropped) Complete(message, 0);
}

}  // namespace win32_internal

DWORD GetCurrentThreadId() {
  thread_local DWORD id = 0;
  if (id == 0) {
    // Skips 0 when the counter wraps around.
    do {
      id = win32_internal::nextThreadId.fetch_add(1);
    } while (id == 0);
  }
  return id;
}

void EndThreadMessages() { win32_internal::threadState.End(); }
