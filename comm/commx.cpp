// TCustomCommX: settings, opening and closing, line control, purges and the
// notification window. Data transfer is in comm_transfer.cpp.
#include "comm/commx.h"

#include <string>

#include "comm/comm_threads.h"

namespace {

constexpr DWORD kTransPurge = PURGE_TXABORT | PURGE_TXCLEAR;
constexpr DWORD kReceivePurge = PURGE_RXABORT | PURGE_RXCLEAR;
constexpr DWORD kWatchedEvents = EV_RXCHAR | EV_BREAK | EV_ERR;

constexpr DWORD FlowWord(DWORD outxCts, DWORD outxDsr, DWORD dtrControl, DWORD xonXoff,
                         DWORD rtsControl) {
  // Parity checking is on in every mode, also without a parity bit.
  return DCB_fBinary | DCB_fParity | (outxCts ? DCB_fOutxCtsFlow : 0) |
         (outxDsr ? DCB_fOutxDsrFlow : 0) | (dtrControl << DCB_fDtrControlShift) |
         (xonXoff ? DCB_fOutX | DCB_fInX : 0) | (rtsControl << DCB_fRtsControlShift);
}

// The whole flags word for a flow-control mode; it replaces what the driver had.
DWORD FlowControlFlags(TCommFlowCtrls flow) {
  switch (flow) {
    case cfcRtsCts:
      return FlowWord(1, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_HANDSHAKE);
    case cfcDtrDsr:
      return FlowWord(0, 1, DTR_CONTROL_HANDSHAKE, 0, RTS_CONTROL_ENABLE);
    case cfcXonXoff:
      return FlowWord(0, 0, DTR_CONTROL_ENABLE, 1, RTS_CONTROL_ENABLE);
    case cfcHalfHigh:
      // RTS rests dropped; the transmit thread raises it for each burst.
      return FlowWord(0, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_DISABLE);
    case cfcHalfLow:
    case cfcNone:
    default:
      return FlowWord(0, 0, DTR_CONTROL_ENABLE, 0, RTS_CONTROL_ENABLE);
  }
}

// Makes one worker thread, hands it the event it sets on leaving its loop and
// resumes it. A thread without that event could not be waited for, so it
// counts as a thread not created: ECommError(failure), with `thread` null
// and `loopLeft` 0.
template <class Thread, class Make>
void StartThread(Thread*& thread, HANDLE& loopLeft, TCommErrorCode failure, Make make) {
  loopLeft = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  try {
    if (loopLeft == 0) throw ECommError(failure);
    thread = make();
  } catch (...) {
    thread = nullptr;
    if (loopLeft != 0) CloseHandle(loopLeft);
    loopLeft = 0;
    throw ECommError(failure);
  }
  thread->FLoopLeft = loopLeft;
  thread->Resume();
}

// A driver call failed: the step's failure with the errors the call left.
ECommError DriverFailure(TCommErrorCode failure) {
  return ECommError(failure, GetLastErrno(), GetLastError());
}

}  // namespace

TCustomCommX::TCustomCommX(TComponent* Owner) : TComponent(Owner) {
  if ((ComponentState & csDesigning) == 0) {
    FWindowHandle = AllocateHWnd([this](TMessage& Msg) { WndProc(Msg); });
  }
  FDCB.DCBlength = sizeof(DCB);
  InitializeCriticalSection(&FTransLock);
}

TCustomCommX::~TCustomCommX() {
  if (FHandle != INVALID_HANDLE_VALUE) Close();
  if ((ComponentState & csDesigning) == 0 && FWindowHandle != 0) DeallocateHWnd(FWindowHandle);
  DeleteCriticalSection(&FTransLock);
}

void TCustomCommX::Open() {
  if (FHandle != INVALID_HANDLE_VALUE) throw ECommError(TCommErrorCode::AlreadyOpen);

  const std::string name = "COM" + std::to_string(FPortNo);
  FHandle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, 0);
  if (FHandle == INVALID_HANDLE_VALUE) throw DriverFailure(TCommErrorCode::OpenFailed);

  try {
    FTransCounters.Clear();
    ApplyBufLen();
    PurgeComm(FHandle, kTransPurge);
    PurgeComm(FHandle, kReceivePurge);
    GetCommState(FHandle, &FDCB);
    FDCB.XonChar = 0x11;
    FDCB.XoffChar = 0x13;
    FDCB.ErrorChar = 0;
    SetBitRate(FBitRate);
    SetCharSize(FCharSize);
    SetParityBit(FParityBit);
    SetStopBit(FStopBit);
    SetFlowCtrl(FFlowCtrl.load(std::memory_order_relaxed));
    ApplyTimeOuts();
    SetCommMask(FHandle, kWatchedEvents);
    FReadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    FReadOverlapped.hEvent = FReadEvent;
    StartThreads();
  } catch (...) {
    Close();
    throw;
  }
}

void TCustomCommX::StartThreads() {
  FTransThread = nullptr;
  FReceiveThread = nullptr;
  StartThread(FTransThread, FTransLoopLeft, TCommErrorCode::TransThreadFailed, [this] {
    return new TCommTransThread(this, &FTransLock, &FTransCounters, FHandle, FWindowHandle);
  });
  StartThread(FReceiveThread, FReceiveLoopLeft, TCommErrorCode::ReceiveThreadFailed,
              [this] { return new TCommReceiveThread(FHandle, FWindowHandle); });
  Sleep(comm_hooks::HandOverMs());
}

void TCustomCommX::Close() {
  if (FHandle == INVALID_HANDLE_VALUE || FClosing) return;
  FClosing = true;

  SetDTR(false);
  SetRTS(false);
  PurgeTrans();
  PurgeReceive();
  Sleep(comm_hooks::HandOverMs());

  // Each thread's event is read before its termination is requested: a
  // thread that has left its loop on its own frees itself soon after the
  // request, and its object is not ours to read any more.
  if (FTransThread != nullptr) {
    const HANDLE wakeEvent = FTransThread->FWakeEvent.load();
    FTransThread->Terminate();
    SetEvent(wakeEvent);
  }
  if (FReceiveThread != nullptr) {
    const HANDLE commEvent = FReceiveThread->FCommEvent.load();
    FReceiveThread->Terminate();
    SetEvent(commEvent);
  }
  FTransThread = nullptr;
  FReceiveThread = nullptr;
  // The threads still use the port and the locks until they have left their
  // loops; the handle stays valid until then.
  WaitForThreadsToLeave();

  if (FReadEvent != 0) CloseHandle(FReadEvent);
  FReadEvent = 0;
  CloseHandle(FHandle);
  FHandle = INVALID_HANDLE_VALUE;
  FClosing = false;
  Sleep(comm_hooks::HandOverMs());
}

void TCustomCommX::WaitForThreadsToLeave() {
  for (HANDLE* loopLeft : {&FTransLoopLeft, &FReceiveLoopLeft}) {
    if (*loopLeft == 0) continue;
    // A thread may be blocked sending a report to our window: handle sent
    // messages while waiting (the window drops them, as the port is closing).
    while (WaitForSingleObject(*loopLeft, 1) == WAIT_TIMEOUT) HandleSentMessages();
    CloseHandle(*loopLeft);
    *loopLeft = 0;
  }
}

bool TCustomCommX::TransThreadRunning() const {
  return FTransThread != nullptr && WaitForSingleObject(FTransLoopLeft, 0) == WAIT_TIMEOUT;
}

// --- Setters -----------------------------------------------------------------

void TCustomCommX::SetPortNo(int Value) {
  FPortNo = Value;
  if (FHandle == INVALID_HANDLE_VALUE) return;
  Close();
  Open();
}

void TCustomCommX::SetBitRate(int Value) {
  FBitRate = Value;
  if (FHandle == INVALID_HANDLE_VALUE) return;
  FDCB.BaudRate = static_cast<DWORD>(Value);
  if (!SetCommState(FHandle, &FDCB)) throw DriverFailure(TCommErrorCode::BitRateFailed);
}

void TCustomCommX::SetCharSize(int Value) {
  FCharSize = Value;
  if (FHandle == INVALID_HANDLE_VALUE) return;
  FDCB.ByteSize = static_cast<BYTE>(Value & 0xFF);
  if (!SetCommState(FHandle, &FDCB)) throw DriverFailure(TCommErrorCode::CharSizeFailed);
}

void TCustomCommX::SetParityBit(TCommParityBits Value) {
  FParityBit = Value;
  if (FHandle == INVALID_HANDLE_VALUE) return;
  switch (Value) {
    case cpbNone: FDCB.Parity = NOPARITY; break;
    case cpbOdd: FDCB.Parity = ODDPARITY; break;
    case cpbEven: FDCB.Parity = EVENPARITY; break;
    default: return;
  }
  if (!SetCommState(FHandle, &FDCB)) throw DriverFailure(TCommErrorCode::ParityFailed);
}

void TCustomCommX::SetStopBit(TCommStopBits Value) {
  FStopBit = Value;
  if (FHandle == INVALID_HANDLE_VALUE) return;
  switch (Value) {
    case csb1: FDCB.StopBits = ONESTOPBIT; break;
    case csb1p5: FDCB.StopBits = ONE5STOPBITS; break;
    case csb2: FDCB.StopBits = TWOSTOPBITS; break;
    default: return;
  }
  if (!SetCommState(FHandle, &FDCB)) throw DriverFailure(TCommErrorCode::StopBitFailed);
}

void TCustomCommX::SetFlowCtrl(TCommFlowCtrls Value) {
  FFlowCtrl.store(Value, std::memory_order_relaxed);
  if (FHandle == INVALID_HANDLE_VALUE) return;
  const WORD limit = static_cast<WORD>(FBufLenReceive / 4);
  FDCB.XonLim = limit;
  FDCB.XoffLim = limit;
  FDCB.Flags = FlowControlFlags(Value);
  if (!SetCommState(FHandle, &FDCB)) throw DriverFailure(TCommErrorCode::FlowCtrlFailed);
}

void TCustomCommX::SetTimeOutTrans(int Value) {
  FTimeOutTrans = Value;
  ApplyTimeOuts();
}

void TCustomCommX::SetTimeOutReceive(int Value) {
  FTimeOutReceive = Value;
  ApplyTimeOuts();
}

void TCustomCommX::SetBufLenTrans(int Value) {
  FBufLenTrans = Value;
  ApplyBufLen();
}

void TCustomCommX::SetBufLenReceive(int Value) {
  FBufLenReceive = Value;
  if (FHandle == INVALID_HANDLE_VALUE) return;
  ApplyBufLen();
  SetFlowCtrl(FFlowCtrl.load(std::memory_order_relaxed));
}

COMMTIMEOUTS TCustomCommX::TimeOuts() const {
  COMMTIMEOUTS timeouts;
  // A read returns what has arrived when the total time-out ends.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(FTimeOutReceive);
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(FTimeOutTrans);
  return timeouts;
}

void TCustomCommX::ApplyTimeOuts() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  const COMMTIMEOUTS timeouts = TimeOuts();
  if (!SetCommTimeouts(FHandle, &timeouts)) throw DriverFailure(TCommErrorCode::TimeOutsFailed);
}

void TCustomCommX::ApplyBufLen() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  if (!SetupComm(FHandle, static_cast<DWORD>(FBufLenReceive), static_cast<DWORD>(FBufLenTrans))) {
    throw DriverFailure(TCommErrorCode::BufLenFailed);
  }
}

// --- Purges and line control -------------------------------------------------

void TCustomCommX::PurgeTrans() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  if (FTransThread == nullptr) {
    PurgeComm(FHandle, kTransPurge);
    return;
  }
  TCommTransThread* thread = FTransThread;
  thread->FHoldWrites.store(true);
  struct HoldReleaser {
    TCommTransThread* thread;
    ~HoldReleaser() { thread->FHoldWrites.store(false); }
  } releaser{thread};
  for (;;) {
    EnterCriticalSection(&FTransLock);
    PurgeComm(FHandle, kTransPurge);
    LeaveCriticalSection(&FTransLock);
    Sleep(1);
    // The thread may be blocked reporting a failed write; it takes the next
    // queued block only once that report has been handled.
    HandleSentMessages();
    if (FHandle == INVALID_HANDLE_VALUE) break;  // a handler closed the port
    if (FTransCounters.Snapshot().bytes == 0) break;
    // A thread that left its loop on its own counts nothing off any more;
    // whatever it still has queued it frees itself.
    if (!TransThreadRunning()) {
      FTransCounters.Clear();
      break;
    }
  }
}

void TCustomCommX::PurgeReceive() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  PurgeComm(FHandle, kReceivePurge);
}

int TCustomCommX::InQueCount() {
  if (FHandle == INVALID_HANDLE_VALUE) return 0;
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(FHandle, &errors, &status)) return 0;
  return static_cast<int>(status.cbInQue);
}

void TCustomCommX::SetRTS(bool Value) {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  EscapeCommFunction(FHandle, Value ? SETRTS : CLRRTS);
}

void TCustomCommX::SetDTR(bool Value) {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  EscapeCommFunction(FHandle, Value ? SETDTR : CLRDTR);
}

// --- Notification window -----------------------------------------------------

void TCustomCommX::WndProc(TMessage& Msg) {
  // Reports that arrive after Close has begun are dropped.
  if (FHandle == INVALID_HANDLE_VALUE || FClosing) return;
  switch (Msg.Msg) {
    case WM_COMMRECEIVE:
      DoReceive();
      break;
    case WM_COMMBREAK:
      DoBreak();
      break;
    case WM_COMMERROR:
      DoError(static_cast<int>(Msg.LParam));
      break;
    default:
      break;
  }
}

void TCustomCommX::DoReceive() {
  if (!FOnReceive) return;
  const int waiting = InQueCount();
  if (waiting != 0) FOnReceive(this, waiting);
}

void TCustomCommX::DoBreak() {
  if (FOnBreak) FOnBreak(this);
}

void TCustomCommX::DoError(int Flags) {
  if (FOnError) FOnError(this, Flags);
}
