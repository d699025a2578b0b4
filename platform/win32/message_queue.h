// Inside the win32 layer: per-thread message queues and the window table.
//
// Every thread that owns a window, sends a message, processes messages or
// installs a waker has a ThreadQueue. It holds the messages sent to its
// windows by other threads (whose senders wait) and the posted messages, in
// posting order. Thread messages are accepted only after the thread's first
// PeekMessageA.
//
// Lock order: the tables' lock, then at most one queue's lock. A sender's
// reply is written under the sender's queue lock, with no other lock held.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/win32/messages.h"

namespace win32_internal {

struct ThreadQueue;

// A message sent from another thread; its sender waits for `done`.
struct SentMessage {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<ThreadQueue> sender;
  LRESULT result = 0;  // result and done are guarded by sender->lock
  bool done = false;
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD id) : threadId(id) {}

  const DWORD threadId;
  std::mutex lock;
  // Notified when a message arrives and when a message this thread sent has
  // been answered: a waiting sender handles incoming sent messages meanwhile.
  std::condition_variable changed;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<MSG> posted;
  bool acceptsThreadMessages = false;  // set by the first PeekMessageA
  bool alive = true;                   // cleared when the thread ends

  // Called after a message was queued. Held while the waker runs, so that
  // once SetThreadMessageWaker returns the old waker is not running anymore.
  std::mutex wakerLock;
  std::function<void()> waker;

  // Notifies the thread and its waker that a message was queued. No lock held.
  void Announce();
};

struct Window {
  HWND hwnd = 0;
  std::shared_ptr<ThreadQueue> owner;
  WindowProcedure procedure;
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();

// The tables: live threads' queues by thread id, and windows by handle.
// Callers hold TablesLock() around the lookups.
std::mutex& TablesLock();
std::shared_ptr<ThreadQueue> FindQueueLocked(DWORD threadId);
std::shared_ptr<Window> FindWindowLocked(HWND hwnd);
HWND InsertWindowLocked(std::shared_ptr<Window> window);
std::shared_ptr<Window> RemoveWindowLocked(HWND hwnd);

// Writes the reply and wakes the sender.
void Complete(const std::shared_ptr<SentMessage>& message, LRESULT result);

// Removes what is queued for a window that is going away and releases the
// senders waiting on it with 0.
void DropWindowMessages(const std::shared_ptr<ThreadQueue>& queue, HWND hwnd);

}  // namespace win32_internal
