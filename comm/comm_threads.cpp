// The transmit thread and the receive watcher.
#include "comm/comm_threads.h"

#include "comm/commx.h"

#ifdef PLOTIX_COMM_TEST_HOOKS
comm_hooks::Faults comm_hooks::faults;
comm_hooks::Pauses comm_hooks::pauses;
#endif

namespace {

// How often a thread that left its loop on its own looks for the termination
// request, and how often the watcher looks for it while waiting for a line event.
constexpr DWORD kTerminationPollMs = 10;
constexpr DWORD kWatcherWakeSliceMs = 50;

// Stands in for the system refusing a new thread: raised before the thread
// object is built, as the platform's own refusal would be.
bool SuspendedUnless(bool refused) {
  if (refused) throw Exception("thread refused");
  return true;
}

HANDLE CreateThreadEvent(bool manualReset, bool refused) {
  if (refused) return 0;
  return CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
}

}  // namespace

// --- TCommWorkerThread -------------------------------------------------------

void TCommWorkerThread::WaitForTerminationRequest() {
  while (!Terminated()) Sleep(kTerminationPollMs);
}

// --- TCommTransThread --------------------------------------------------------

TCommTransThread::TCommTransThread(const TCustomCommX* AComm, CRITICAL_SECTION* ATransLock,
                                   TransmitCounters* ACounters, HANDLE APortHandle,
                                   HWND ANotifyWnd)
    : TCommWorkerThread(SuspendedUnless(comm_hooks::TransThreadRefused())),
      FComm(AComm),
      FTransLock(ATransLock),
      FCounters(ACounters),
      FPortHandle(APortHandle),
      FNotifyWnd(ANotifyWnd) {}

void TCommTransThread::Execute() {
  const HANDLE wakeEvent = CreateThreadEvent(false, comm_hooks::TransEventsRefused());
  const HANDLE writeEvent = CreateThreadEvent(true, comm_hooks::TransEventsRefused());
  FWakeEvent.store(wakeEvent);

  if (wakeEvent != 0 && writeEvent != 0) {
    OVERLAPPED writeRecord{};
    writeRecord.hEvent = writeEvent;
    do {
      // A failed wait skips the pass; a signal and a time-out both run it.
      if (WaitForSingleObject(wakeEvent, 100) == WAIT_FAILED) continue;
      bool burst = false;
      MSG msg;
      while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.hwnd != 0 || msg.message != WM_COMMTRANS) continue;
        const DWORD count = static_cast<DWORD>(msg.wParam);
        const HGLOBAL block = reinterpret_cast<HGLOBAL>(msg.lParam);
        if (FHoldWrites.load() || Terminated()) {
          FinishBlock(count, block);
          continue;
        }
        if (!burst) {
          burst = true;
          RtsBeginSend();
        }
        const DWORD lineErrors = WriteBlock(count, block, &writeRecord);
        // Counted off before the report: a purge waiting for the counters
        // never waits on a report that the main thread has yet to handle.
        FinishBlock(count, block);
        if (lineErrors != 0) {
          SendMessageA(FNotifyWnd, WM_COMMERROR, 0, static_cast<LPARAM>(lineErrors));
        }
      }
      if (burst) RtsEndSend();
    } while (!Terminated());
  }
  // Without events the thread cannot wait or write: it gives back what was
  // queued. After a normal end the queue is empty already.
  DiscardQueuedBlocks(true);
  SetEvent(FLoopLeft);

  WaitForTerminationRequest();
  TThread::PauseBeforeEnd(comm_hooks::ThreadEndMs());
  // A block posted while this thread was leaving on its own; the component
  // may be gone by now, so it is freed without counting.
  DiscardQueuedBlocks(false);
  FWakeEvent.store(0);
  if (wakeEvent != 0) CloseHandle(wakeEvent);
  if (writeEvent != 0) CloseHandle(writeEvent);
  FreeOnTerminate.store(true);
}

DWORD TCommTransThread::WriteBlock(DWORD count, HGLOBAL block, OVERLAPPED* writeRecord) {
  ResetEvent(writeRecord->hEvent);
  DWORD written = 0;
  EnterCriticalSection(FTransLock);
  BOOL done = WriteFile(FPortHandle, block, count, &written, writeRecord);
  const DWORD error = done ? ERROR_SUCCESS : GetLastError();
  LeaveCriticalSection(FTransLock);
  if (!done && error == ERROR_IO_PENDING) {
    WaitForSingleObject(writeRecord->hEvent, INFINITE);
    done = GetOverlappedResult(FPortHandle, writeRecord, &written, FALSE);
  }
  DWORD lineErrors = 0;
  if (!done) {
    COMSTAT status{};
    if (ClearCommError(FPortHandle, &lineErrors, &status)) {
      lineErrors &= kCommReportedErrors;
    } else {
      lineErrors = 0;
    }
  }
  return lineErrors;
}

void TCommTransThread::FinishBlock(DWORD count, HGLOBAL block) {
  GlobalFree(block);
  FCounters->CountOff(static_cast<int>(count));
}

void TCommTransThread::DiscardQueuedBlocks(bool countOff) {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.hwnd != 0 || msg.message != WM_COMMTRANS) continue;
    const HGLOBAL block = reinterpret_cast<HGLOBAL>(msg.lParam);
    if (countOff) {
      FinishBlock(static_cast<DWORD>(msg.wParam), block);
    } else {
      GlobalFree(block);
    }
  }
}

// Half duplex: RTS is held at its other level for the burst, with settling
// pauses for the line driver to turn round.
void TCommTransThread::RtsBeginSend() {
  switch (FComm->FlowCtrl()) {
    case cfcHalfHigh:
      Sleep(100);
      EscapeCommFunction(FPortHandle, SETRTS);
      Sleep(10);
      break;
    case cfcHalfLow:
      Sleep(100);
      EscapeCommFunction(FPortHandle, CLRRTS);
      Sleep(10);
      break;
    default:
      break;
  }
}

void TCommTransThread::RtsEndSend() {
  switch (FComm->FlowCtrl()) {
    case cfcHalfHigh:
      Sleep(20);
      EscapeCommFunction(FPortHandle, CLRRTS);
      break;
    case cfcHalfLow:
      Sleep(20);
      EscapeCommFunction(FPortHandle, SETRTS);
      break;
    default:
      break;
  }
}

// --- TCommReceiveThread ------------------------------------------------------

TCommReceiveThread::TCommReceiveThread(HANDLE APortHandle, HWND ANotifyWnd)
    : TCommWorkerThread(SuspendedUnless(comm_hooks::ReceiveThreadRefused())),
      FPortHandle(APortHandle),
      FNotifyWnd(ANotifyWnd) {}

void TCommReceiveThread::Execute() {
  const HANDLE commEvent = CreateThreadEvent(false, comm_hooks::ReceiveEventsRefused());
  FCommEvent.store(commEvent);
  // The wait record and mask live as long as this object: a wait still pending
  // in the driver when the loop ends must have somewhere to write.
  if (commEvent != 0) {
    FWaitRecord.hEvent = commEvent;
    // Termination is tested before each wait too: a request made before the
    // event existed could not set it.
    while (!Terminated()) {
      FWaitMask = 0;
      FWaitPending = false;
      if (!WaitCommEvent(FPortHandle, &FWaitMask, &FWaitRecord)) {
        // Any failure waits for the event; only a pending wait will set it.
        FWaitPending = GetLastError() == ERROR_IO_PENDING;
        // Sliced so that a wake lost to the driver's reset of the event at
        // the start of the wait still ends in the termination test.
        DWORD wait;
        do {
          wait = WaitForSingleObject(commEvent, kWatcherWakeSliceMs);
        } while (wait == WAIT_TIMEOUT && !Terminated());
        if (wait == WAIT_OBJECT_0 && FWaitPending) FWaitPending = !HasOverlappedEnded();
      }
      if (Terminated()) break;
      ReportWake(FWaitMask);
    }
  }
  // Ends a wait still pending in the driver.
  SetCommMask(FPortHandle, 0);
  if (FWaitPending) AwaitPendingWaitEnd();
  SetEvent(FLoopLeft);

  WaitForTerminationRequest();
  TThread::PauseBeforeEnd(comm_hooks::ThreadEndMs());
  FCommEvent.store(0);
  if (commEvent != 0) CloseHandle(commEvent);
  FreeOnTerminate.store(true);
}

bool TCommReceiveThread::HasOverlappedEnded() {
  DWORD transferred = 0;
  if (GetOverlappedResult(FPortHandle, &FWaitRecord, &transferred, FALSE)) return true;
  return GetLastError() != ERROR_IO_INCOMPLETE;
}

void TCommReceiveThread::AwaitPendingWaitEnd() {
  // SetCommMask(0) ends the wait at once; bounded in case the driver does not.
  for (int i = 0; i < 100 && !HasOverlappedEnded(); ++i) Sleep(1);
}

void TCommReceiveThread::ReportWake(DWORD mask) {
  DWORD lineErrors = 0;
  COMSTAT status{};
  if (ClearCommError(FPortHandle, &lineErrors, &status)) {
    lineErrors &= kCommReportedErrors;
    if (lineErrors != 0) {
      SendMessageA(FNotifyWnd, WM_COMMERROR, 0, static_cast<LPARAM>(lineErrors));
    }
  }
  if (mask & EV_BREAK) SendMessageA(FNotifyWnd, WM_COMMBREAK, 0, static_cast<LPARAM>(mask));
  if (mask & EV_RXCHAR) SendMessageA(FNotifyWnd, WM_COMMRECEIVE, 0, 0);
}
