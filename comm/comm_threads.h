// The two worker threads of TCustomCommX while its port is open.
//
// TCommTransThread writes the blocks that Write posts to its thread message
// queue (WM_COMMTRANS), drives RTS around each burst in the half-duplex modes
// and reports failed writes' line errors. TCommReceiveThread waits for line
// events and reports them to the notification window with SendMessageA.
//
// Both are created suspended by StartThreads, which hands each the event to
// set once it has left its loop (FLoopLeft), then resumed. Close requests
// termination and sets FWakeEvent / FCommEvent. After leaving its loop a
// thread no longer touches the component or the port; it waits for the
// termination request if it left on its own (so the component never holds a
// freed thread), pauses a second and frees itself.
#pragma once

#include <atomic>

#include "comm/comm_hooks.h"
#include "platform/vcl/thread.h"
#include "platform/win32/win32.h"

class TCustomCommX;

class TCommTransThread : public TThread {
 public:
  TCommTransThread(TCustomCommX* AComm, HANDLE APortHandle, HWND ANotifyWnd);

  TCustomCommX* FComm;
  HANDLE FPortHandle;
  HWND FNotifyWnd;
  // Created by Execute when it starts, 0 before and after; read by the main
  // thread to wake the thread.
  std::atomic<HANDLE> FWakeEvent{0};
  // Held true by the transmit purge: queued blocks are freed unwritten.
  std::atomic<bool> FHoldWrites{false};
  // Set before Resume, owned by the component.
  HANDLE FLoopLeft = 0;

 protected:
  void Execute() override;

 private:
  void RtsBeginSend();
  void RtsEndSend();
  // Frees a block and counts it off the component's queue counters.
  void FinishBlock(DWORD count, HGLOBAL block);
  // Takes every queued message; blocks are freed unwritten, counted off when
  // countOff is true (the component is still ours to touch).
  void DiscardQueuedBlocks(bool countOff);
  void WaitForTerminationRequest();
};

class TCommReceiveThread : public TThread {
 public:
  TCommReceiveThread(HANDLE APortHandle, HWND ANotifyWnd);

  HANDLE FPortHandle;
  HWND FNotifyWnd;
  // Created by Execute when it starts, 0 before and after; set by Close.
  std::atomic<HANDLE> FCommEvent{0};
  // Set before Resume, owned by the component.
  HANDLE FLoopLeft = 0;

 protected:
  void Execute() override;

 private:
  void ReportWake(DWORD mask);
  bool HasOverlappedEnded();
  void AwaitPendingWaitEnd();
  void WaitForTerminationRequest();

  // The line-event wait's record and mask: the driver writes them when the
  // wait ends, so they live with the thread object, not on the stack.
  OVERLAPPED FWaitRecord{};
  DWORD FWaitMask = 0;
  bool FWaitPending = false;
};
