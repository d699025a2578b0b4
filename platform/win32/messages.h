// Window and thread messages.
//
// A window belongs to the thread that created it. SendMessageA from the owning
// thread calls the window procedure at once; from another thread it queues the
// message and blocks until the owner has handled it (or the window is
// destroyed, which gives 0). The owner handles sent messages whenever it
// processes messages: PeekMessageA, ProcessThreadMessages, and whatever the
// class layer runs on top (its loop, ProcessMessages, modal dialogs), which it
// learns of through the waker.
//
// A thread has a message queue only after its first PeekMessageA;
// PostThreadMessageA to it fails with ERROR_INVALID_THREAD_ID until then.
#pragma once

#include <functional>

#include "platform/win32/types.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

DWORD GetCurrentThreadId();

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Handles pending sent messages of the calling thread first, then returns the
// next posted message (window or thread) in the range, if any. A message with
// a window is not dispatched by PeekMessageA; DispatchMessageA calls its
// window procedure.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessageA(const MSG* message);
BOOL DestroyWindow(HWND window);

// --- The layer's own, below the class layer -------------------------------

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A hidden window around a procedure, bound to the calling thread.
HWND CreateMessageWindow(WindowProcedure procedure);

// Handles every pending sent message and dispatches the posted window
// messages of the calling thread that were queued when it started (one that
// a procedure posts meanwhile waits for the next call); thread messages stay
// for PeekMessageA. Returns true if it handled anything.
bool ProcessThreadMessages();

// Handles the messages that other threads have sent to the calling thread's
// windows, and nothing else; true if there were any. For waits that a sender
// to this thread must not block (TThread::WaitFor).
bool HandleSentMessages();

// Called, from any thread, whenever a message is sent or posted to a window
// of the calling thread (or posted to the thread). The class layer installs
// one on the main thread that schedules ProcessThreadMessages in its event
// loop. Empty to remove; once this returns, the old waker is not running.
// The waker must not block: it runs on the thread that queued the message.
void SetThreadMessageWaker(std::function<void()> waker);

// Ends the calling thread's messaging now: destroys its windows, answers the
// senders still waiting on it with 0 and drops its queue, so that later posts
// to it fail. Runs by itself when a thread ends; the thread class calls it
// earlier, so that the end is visible as soon as WaitFor returns.
void EndThreadMessages();
