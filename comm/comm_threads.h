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
// freed thread), pauses a second (less when the process is ending:
// TThread::EndPauses) and frees itself.
#pragma once

#include <atomic>

#include "comm/comm_hooks.h"
#include "comm/transmit_counters.h"
#include "platform/vcl/thread.h"
#include "platform/win32/win32.h"

class TCustomCommX;

// What both threads share: the event set on leaving the loop, and the wait
// for the termination request after it.
class TCommWorkerThread : public TThread {
 public:
  // Set before Resume, owned by the component.
  HANDLE FLoopLeft = 0;

 protected:
  using TThread::TThread;
  void WaitForTerminationRequest();
};

class TCommTransThread : public TCommWorkerThread {
 public:
  // ATransLock is held around each write (a transmit purge takes it too),
  // ACounters counts each block off; AComm is read for its flow control.
  TCommTransThread(const TCustomCommX* AComm, CRITICAL_SECTION* ATransLock,
                   TransmitCounters* ACounters, HANDLE APortHandle, HWND ANotifyWnd);

  const TCustomCommX* FComm;
  CRITICAL_SECTION* FTransLock;
  TransmitCounters* FCounters;
  HANDLE FPortHandle;
  HWND FNotifyWnd;
  // Created by Execute when it starts, 0 before and after; read by the main
  // thread to wake the thread.
  std::atomic<HANDLE> FWakeEvent{0};
  // Held true by the transmit purge: queued blocks are freed unwritten.
  std::atomic<bool> FHoldWrites{false};

 protected:
  void Execute() override;

 private:
  void RtsBeginSend();
  void RtsEndSend();
  // Writes one block through writeRecord (its event is the write's) and waits
  // for the write to end: the line error bits to report, 0 after success.
  DWORD WriteBlock(DWORD count, HGLOBAL block, OVERLAPPED* writeRecord);
  // Frees a block and counts it off the component's queue counters.
  void FinishBlock(DWORD count, HGLOBAL block);
  // Takes every queued message; blocks are freed unwritten, counted off when
  // countOff is true (the component is still ours to touch).
  void DiscardQueuedBlocks(bool countOff);
};

class TCommReceiveThread : public TCommWorkerThread {
 public:
  TCommReceiveThread(HANDLE APortHandle, HWND ANotifyWnd);

  HANDLE FPortHandle;
  HWND FNotifyWnd;
  // Created by Execute when it starts, 0 before and after; set by Close.
  std::atomic<HANDLE> FCommEvent{0};

 protected:
  void Execute() override;

 private:
  void ReportWake(DWORD mask);
  bool HasOverlappedEnded();
  void AwaitPendingWaitEnd();

  // The line-event wait's record and mask: the driver writes them when the
  // wait ends, so they live with the thread object, not on the stack.
  OVERLAPPED FWaitRecord{};
  DWORD FWaitMask = 0;
  bool FWaitPending = false;
};
