// One open serial port: queues, overlapped completion, time-outs and events.
//
// How COMMTIMEOUTS end a read (all times in ms):
//
//   ReadInterval  Multiplier  Constant      the read completes
//   ------------  ----------  ------------  ---------------------------------------
//   MAXDWORD      0           0             at once, with whatever is queued (maybe 0)
//   MAXDWORD      MAXDWORD    1..MAXDWORD-1 at once if bytes are queued; else with the
//                                           first byte, or after Constant with 0
//   0             0           0             when the whole count has arrived, never earlier
//   other         m           c             when the count has arrived, or after
//                                           m * count + c (when m or c is set) with what
//                                           it has, or once a byte has come and the
//                                           line is silent longer than ReadInterval
//                                           (when it is neither 0 nor MAXDWORD)
//
// So ReadInterval MAXDWORD with Multiplier 0 and Constant > 0 reads until the
// count has arrived or the total time-out ends it, returning what it has. A
// time-out is success: GetOverlappedResult gives TRUE with the bytes read.
//
// Writes: they complete when the device has taken every byte, or after
// WriteMultiplier * count + WriteConstant (when either is set) with what it
// has taken by then, which is also success.
//
// EV_RXCHAR, EV_BREAK and EV_ERR are recorded (for the events in the mask)
// while no wait is pending, so a wait started later sees what happened since
// the last wait ended; an event that the last wait already reported, or
// bytes that still sit unread, do not wake the next wait again.
#include "platform/win32/serial_port.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win32/handles.h"

namespace win32_internal {
namespace {

// The table above, for one read of `size` bytes that starts at `now`.
struct ReadPlan {
  bool returnAtOnce = false;    // completes with whatever is queued, maybe nothing
  bool endOnFirstByte = false;  // completes with the first byte
  DWORD interval = 0;           // the silence that ends it once a byte has come; 0: none
  std::optional<std::chrono::steady_clock::time_point> totalDeadline;
};

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD size, std::chrono::steady_clock::time_point now) {
  ReadPlan plan;
  plan.returnAtOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                      t.ReadTotalTimeoutConstant == 0;
  plan.endOnFirstByte = t.ReadIntervalTimeout == MAXDWORD &&
                        t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
  if (plan.endOnFirstByte) {
    plan.totalDeadline = now + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
  } else if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
    const std::uint64_t total =
        std::uint64_t{t.ReadTotalTimeoutMultiplier} * size + t.ReadTotalTimeoutConstant;
    plan.totalDeadline = now + std::chrono::milliseconds(total);
  }
  if (t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD)
    plan.interval = t.ReadIntervalTimeout;
  return plan;
}

// OVERLAPPED.Internal while the operation runs; afterwards it holds the
// Win32 error it ended with (0 for success).
constexpr std::uintptr_t kPending = 0x103;

constexpr DWORD kLineErrors = CE_OVERRUN | CE_RXPARITY | CE_FRAME;

// A device that waits for room is woken once this much is free (or half the
// queue, when that is less), so that it drains in blocks, not byte by byte
// behind a reader that takes one byte at a time.
constexpr std::size_t kWakeRoom = 4096;

// The settings under which a full queue holds the sender back.
bool HasInputFlowControl(const DCB& dcb) {
  const DWORD dtr = (dcb.Flags >> DCB_fDtrControlShift) & 3u;
  const DWORD rts = (dcb.Flags >> DCB_fRtsControlShift) & 3u;
  return (dcb.Flags & DCB_fInX) != 0 || dtr == DTR_CONTROL_HANDSHAKE ||
         rts == RTS_CONTROL_HANDSHAKE;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

DWORD CheckDcb(const DCB& dcb) {
  const DWORD dtr = (dcb.Flags >> DCB_fDtrControlShift) & 3u;
  const bool softwareFlow = (dcb.Flags & (DCB_fOutX | DCB_fInX)) != 0;
  const bool valid = dcb.BaudRate != 0 && dcb.ByteSize >= 5 && dcb.ByteSize <= 8 &&
                     dcb.Parity <= SPACEPARITY && dcb.StopBits <= TWOSTOPBITS &&
                     // 1.5 stop bits exist only for 5 data bits, and 2 only above.
                     !(dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) &&
                     !(dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) &&
                     dtr <= DTR_CONTROL_HANDSHAKE && !(softwareFlow && dcb.XonChar == dcb.XoffChar);
  return valid ? 0 : ERROR_INVALID_PARAMETER;
}

CommPort::CommPort(std::unique_ptr<CommDevice> device)
    : device_(std::move(device)), recorder_(device_->Recorder()) {}

CommPort::~CommPort() { Close(); }

void CommPort::Start() {
  {
    std::lock_guard lock(mutex_);
    DCB state{};
    device_->ReadState(&state);
    inputFlow_ = HasInputFlowControl(state);
  }
  clock_ = std::thread([this] { ClockLoop(); });
  device_->Attach(shared_from_this());
}

void CommPort::Close() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    if (read_) FinishRead(ERROR_OPERATION_ABORTED);
    if (write_) FinishWrite(ERROR_OPERATION_ABORTED);
    if (wait_) {
      *wait_->mask = 0;
      Complete(wait_->overlapped, ERROR_OPERATION_ABORTED, 0);
      wait_.reset();
    }
    CommCall call;
    call.kind = CommCallKind::CloseHandle;
    call.result = TRUE;
    Record(call);
    stopClock_ = true;
    changed_.notify_all();
    clockChanged_.notify_all();
  }
  device_->Shutdown();
  if (clock_.joinable()) clock_.join();
}

void CommPort::Record(CommCall call) {
  if (!call.result && call.error == 0) call.error = ERROR_GEN_FAILURE;
  if (recorder_ != nullptr) recorder_->Record(call);
  if (!call.result) SetLastError(call.error);
}

// ---- Settings

BOOL CommPort::Setup(DWORD inQueue, DWORD outQueue) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::SetupComm;
  call.value = inQueue;
  call.value2 = outQueue;
  if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
  } else if (DWORD error = device_->SetQueueSizes(inQueue, outQueue)) {
    call.error = error;
  } else {
    // Sizes are requests: the queue grows to a larger one and never
    // shrinks, so bytes already queued are never thrown away.
    inputCapacity_ = std::max<std::size_t>(inputCapacity_, inQueue);
    call.result = TRUE;
    device_->Wake();
  }
  Record(call);
  return call.result;
}

BOOL CommPort::GetState(DCB* dcb) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::GetCommState;
  if (dcb == nullptr) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
  } else {
    device_->ReadState(dcb);
    dcb->DCBlength = sizeof(DCB);
    call.dcb = *dcb;
    call.result = TRUE;
  }
  Record(call);
  return call.result;
}

BOOL CommPort::SetState(const DCB* dcb) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::SetCommState;
  if (dcb != nullptr) call.dcb = *dcb;
  DCB accepted{};
  if (dcb == nullptr) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (closed_ || lost_) {
    call.error = closed_ ? ERROR_INVALID_HANDLE : ERROR_DEVICE_REMOVED;
  } else if (DWORD error = CheckDcb(*dcb)) {
    call.error = error;
  } else if (DWORD applyError = device_->ApplyState(*dcb, &accepted)) {
    call.error = applyError;
  } else {
    call.result = TRUE;
    const bool inputFlow = HasInputFlowControl(accepted);
    if (inputFlow != inputFlow_) {
      inputFlow_ = inputFlow;
      starved_ = false;
      device_->Wake();  // the room it was told is no longer the room there is
    }
  }
  Record(call);
  return call.result;
}

BOOL CommPort::SetTimeouts(const COMMTIMEOUTS* timeouts) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::SetCommTimeouts;
  if (timeouts != nullptr) call.timeouts = *timeouts;
  if (timeouts == nullptr) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
  } else if (DWORD error = device_->AcceptTimeouts(*timeouts)) {
    call.error = error;
  } else {
    timeouts_ = *timeouts;  // for operations started from now on
    call.result = TRUE;
  }
  Record(call);
  return call.result;
}

BOOL CommPort::SetMask(DWORD mask) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::SetCommMask;
  call.value = mask;
  if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
  } else {
    mask_ = mask;
    history_ = 0;
    // A pending wait ends with an empty mask, as on the system: that is how
    // a watcher thread is let go.
    if (wait_) FinishWait(0);
    call.result = TRUE;
  }
  Record(call);
  return call.result;
}

BOOL CommPort::EscapeFunction(DWORD function) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::EscapeCommFunction;
  call.value = function;
  switch (function) {
    case SETXOFF: case SETXON: case SETRTS: case CLRRTS:
    case SETDTR: case CLRDTR: case SETBREAK: case CLRBREAK:
      if (DWORD error = Refusal()) {
        call.error = error;
      } else if (DWORD escapeError = device_->Escape(function)) {
        call.error = escapeError;
      } else {
        call.result = TRUE;
      }
      break;
    default:
      call.error = ERROR_INVALID_PARAMETER;
  }
  Record(call);
  return call.result;
}

// ---- Status and purges

BOOL CommPort::ClearError(DWORD* errors, COMSTAT* status) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::ClearCommError;
  if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
    Record(call);
    return FALSE;
  }
  errors_ |= device_->TakeErrors();
  const DWORD found = errors_;
  errors_ = 0;
  COMSTAT stat{};
  // Bytes queued here plus those the driver still holds: both will be read.
  stat.cbInQue = static_cast<DWORD>(input_.size()) + (lost_ ? 0 : device_->DriverInputBytes());
  stat.cbOutQue = static_cast<DWORD>(write_ ? write_->data.size() - write_->written : 0) +
                  (lost_ ? 0 : device_->DriverOutputBytes());
  if (errors != nullptr) *errors = found;
  if (status != nullptr) *status = stat;
  call.value = found;
  call.value2 = stat.cbInQue;
  call.result = TRUE;
  Record(call);
  return TRUE;
}

BOOL CommPort::Purge(DWORD flags) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::PurgeComm;
  call.value = flags;
  constexpr DWORD kAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  if ((flags & ~kAll) != 0) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
  } else {
    if ((flags & PURGE_TXABORT) && write_) FinishWrite(ERROR_OPERATION_ABORTED);
    if ((flags & PURGE_RXABORT) && read_) FinishRead(ERROR_OPERATION_ABORTED);
    if (flags & PURGE_TXCLEAR) device_->FlushOutput();
    if (flags & PURGE_RXCLEAR) {
      input_.clear();
      device_->FlushInput();
      device_->Wake();  // room again: drain the device
    }
    call.result = TRUE;
  }
  Record(call);
  return call.result;
}

// ---- Overlapped operations

void CommPort::Complete(OVERLAPPED* overlapped, DWORD error, DWORD bytes) {
  overlapped->InternalHigh = bytes;
  overlapped->Internal = error;
  if (overlapped->hEvent != 0) SignalEvent(overlapped->hEvent);
  if (completionWaiters_ > 0) changed_.notify_all();
}

static void StartOverlapped(OVERLAPPED* overlapped) {
  overlapped->Internal = kPending;
  overlapped->InternalHigh = 0;
  if (overlapped->hEvent != 0) ResetEventObject(overlapped->hEvent);
}

DWORD CommPort::Refusal() const {
  if (closed_) return ERROR_INVALID_HANDLE;
  if (lost_) return ERROR_DEVICE_REMOVED;
  return 0;
}

void CommPort::FillPendingRead() {
  ReadOp& op = *read_;
  const std::size_t take = std::min<std::size_t>(op.size - op.got, input_.size());
  std::copy_n(input_.begin(), take, op.buffer + op.got);
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(take));
  op.got += static_cast<DWORD>(take);
}

void CommPort::FinishRead(DWORD error) {
  Complete(read_->overlapped, error, read_->got);
  read_.reset();
  WakeForRoom();
}

void CommPort::FinishWrite(DWORD error) {
  Complete(write_->overlapped, error, static_cast<DWORD>(write_->written));
  write_.reset();
}

void CommPort::FinishWait(DWORD events) {
  *wait_->mask = events;
  Complete(wait_->overlapped, 0, 0);
  wait_.reset();
}

BOOL CommPort::Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::ReadFile;
  call.value = size;
  if (done != nullptr) *done = 0;
  if (overlapped == nullptr || (buffer == nullptr && size != 0)) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (closed_) {
    call.error = ERROR_INVALID_HANDLE;
  } else if (read_) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (DWORD refused = device_->ReadRefusal()) {
    call.error = refused;
  }
  if (call.error != 0) {
    Record(call);
    return FALSE;
  }

  StartOverlapped(overlapped);
  const auto now = Clock::now();
  const ReadPlan plan = PlanRead(timeouts_, size, now);
  ReadOp op;
  op.overlapped = overlapped;
  op.buffer = static_cast<BYTE*>(buffer);
  op.size = size;
  op.endOnFirstByte = plan.endOnFirstByte;
  op.interval = plan.interval;
  op.totalDeadline = plan.totalDeadline;
  read_ = op;
  FillPendingRead();

  const DWORD got = read_->got;
  const bool doneNow = got == size || plan.returnAtOnce || (op.endOnFirstByte && got > 0) ||
                       (lost_ && got > 0);
  if (doneNow || lost_) {
    // A lost device hands over what is queued; after that every read fails,
    // also one that would return at once.
    const DWORD error = lost_ && got == 0 ? ERROR_DEVICE_REMOVED : 0;
    FinishRead(error);
    call.result = error == 0 ? TRUE : FALSE;
    call.error = error;
    if (done != nullptr && error == 0) *done = got;
    Record(call);
    return call.result;
  }
  if (got > 0 && read_->interval != 0)
    read_->intervalDeadline = now + std::chrono::milliseconds(read_->interval);
  clockChanged_.notify_all();  // the clock learns the new deadlines
  WakeForRoom();
  call.error = ERROR_IO_PENDING;
  Record(call);
  return FALSE;
}

void CommPort::OfferWrite() {
  while (write_ && write_->written < write_->data.size()) {
    DWORD error = 0;
    const long taken = device_->Write(write_->data.data() + write_->written,
                                      write_->data.size() - write_->written, &error);
    if (taken < 0) {
      FinishWrite(error != 0 ? error : ERROR_GEN_FAILURE);
      return;
    }
    if (taken == 0) return;  // the device calls DrainOutput when it has room
    write_->written += static_cast<std::size_t>(taken);
  }
  if (write_) FinishWrite(0);
}

BOOL CommPort::Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::WriteFile;
  call.value = size;
  if (done != nullptr) *done = 0;
  // Only a record needs its own copy of the bytes.
  if (buffer != nullptr && recorder_ != nullptr)
    call.data.assign(static_cast<const char*>(buffer), size);
  if (overlapped == nullptr || (buffer == nullptr && size != 0)) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (DWORD refused = Refusal()) {
    call.error = refused;
  } else if (write_) {
    call.error = ERROR_INVALID_PARAMETER;
  }
  if (call.error != 0) {
    Record(call);
    return FALSE;
  }

  StartOverlapped(overlapped);
  WriteOp op;
  op.overlapped = overlapped;
  op.data.assign(static_cast<const BYTE*>(buffer), static_cast<const BYTE*>(buffer) + size);
  const COMMTIMEOUTS& t = timeouts_;
  if (t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0) {
    const std::uint64_t total =
        std::uint64_t{t.WriteTotalTimeoutMultiplier} * size + t.WriteTotalTimeoutConstant;
    op.deadline = Clock::now() + std::chrono::milliseconds(total);
  }
  write_ = std::move(op);
  OfferWrite();
  if (!write_) {  // ended at once
    const auto error = static_cast<DWORD>(overlapped->Internal);
    call.result = error == 0 ? TRUE : FALSE;
    call.error = error;
    if (done != nullptr && error == 0) *done = static_cast<DWORD>(overlapped->InternalHigh);
    Record(call);
    return call.result;
  }
  clockChanged_.notify_all();
  device_->Wake();
  call.error = ERROR_IO_PENDING;
  Record(call);
  return FALSE;
}

BOOL CommPort::WaitEvent(DWORD* mask, OVERLAPPED* overlapped) {
  std::lock_guard lock(mutex_);
  CommCall call;
  call.kind = CommCallKind::WaitCommEvent;
  if (mask == nullptr || overlapped == nullptr) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (DWORD refused = Refusal()) {
    call.error = refused;
  } else if (mask_ == 0 || wait_) {
    call.error = ERROR_INVALID_PARAMETER;
  }
  if (call.error != 0) {
    Record(call);
    return FALSE;
  }
  StartOverlapped(overlapped);
  if (history_ != 0) {
    *mask = history_;
    call.value = history_;
    history_ = 0;
    Complete(overlapped, 0, 0);
    call.result = TRUE;
    Record(call);
    return TRUE;
  }
  *mask = 0;
  wait_ = WaitOp{overlapped, mask};
  call.error = ERROR_IO_PENDING;
  Record(call);
  return FALSE;
}

BOOL CommPort::OverlappedResult(OVERLAPPED* overlapped, DWORD* done, BOOL wait) {
  if (overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::unique_lock lock(mutex_);
  if (wait) {
    ++completionWaiters_;
    changed_.wait(lock, [&] { return overlapped->Internal != kPending; });
    --completionWaiters_;
  }
  if (overlapped->Internal == kPending) return Fail(ERROR_IO_INCOMPLETE);
  if (done != nullptr) *done = static_cast<DWORD>(overlapped->InternalHigh);
  const auto error = static_cast<DWORD>(overlapped->Internal);
  return error == 0 ? TRUE : Fail(error);
}

// ---- Time-outs

std::optional<CommPort::Clock::time_point> CommPort::NextDeadline() const {
  std::optional<Clock::time_point> next;
  auto consider = [&](const std::optional<Clock::time_point>& t) {
    if (t && (!next || *t < *next)) next = t;
  };
  if (read_) {
    consider(read_->totalDeadline);
    consider(read_->intervalDeadline);
  }
  if (write_) consider(write_->deadline);
  return next;
}

void CommPort::ExpireDeadlines(Clock::time_point now) {
  if (read_ && ((read_->totalDeadline && *read_->totalDeadline <= now) ||
                (read_->intervalDeadline && *read_->intervalDeadline <= now)))
    FinishRead(0);
  if (write_ && write_->deadline && *write_->deadline <= now) FinishWrite(0);
}

void CommPort::ClockLoop() {
  std::unique_lock lock(mutex_);
  while (!stopClock_) {
    if (auto next = NextDeadline()) {
      clockChanged_.wait_until(lock, *next);
    } else {
      clockChanged_.wait(lock);
    }
    if (stopClock_) break;
    ExpireDeadlines(Clock::now());
  }
}

// ---- The device end

std::size_t CommPort::InputLimit() const {
  return inputFlow_ ? inputCapacity_ : std::max(inputCapacity_, kUnflowedInputLimit);
}

std::size_t CommPort::InputRoom() {
  std::lock_guard lock(mutex_);
  if (closed_) return 0;
  if (!inputFlow_) return std::numeric_limits<std::size_t>::max();
  const std::size_t queued = std::min(input_.size(), inputCapacity_);
  const std::size_t room = inputCapacity_ - queued + (read_ ? read_->size - read_->got : 0);
  if (room == 0) starved_ = true;
  return room;
}

void CommPort::WakeForRoom() {
  if (!starved_) return;
  const std::size_t limit = InputLimit();
  const std::size_t room =
      limit - std::min(input_.size(), limit) + (read_ ? read_->size - read_->got : 0);
  if (room < std::min(limit / 2, kWakeRoom)) return;
  starved_ = false;
  device_->Wake();
}

void CommPort::NoteEvents(DWORD events) {
  history_ |= events & mask_;
  if (wait_ && history_ != 0) {
    FinishWait(history_);
    history_ = 0;
  }
}

void CommPort::Received(const BYTE* data, std::size_t size, DWORD errors) {
  std::lock_guard lock(mutex_);
  if (closed_ || lost_) return;
  std::size_t used = 0;
  if (read_) {
    const std::size_t take = std::min<std::size_t>(read_->size - read_->got, size);
    std::memcpy(read_->buffer + read_->got, data, take);
    read_->got += static_cast<DWORD>(take);
    used = take;
  }
  const std::size_t limit = InputLimit();
  const std::size_t room = limit - std::min(input_.size(), limit);
  const std::size_t keep = std::min(room, size - used);
  input_.insert(input_.end(), data + used, data + used + keep);
  // The device gave more than there was room for; without flow control
  // that is a loss on the line, reported as one.
  if (used + keep < size) errors |= inputFlow_ ? CE_RXOVER : CE_RXOVER | CE_OVERRUN;
  errors_ |= errors;

  if (read_) {
    if (read_->got == read_->size || (read_->endOnFirstByte && read_->got > 0)) {
      FinishRead(0);
    } else if (read_->interval != 0 && used > 0) {
      read_->intervalDeadline = Clock::now() + std::chrono::milliseconds(read_->interval);
      clockChanged_.notify_all();
    }
  }
  DWORD events = 0;
  if (size > 0) events |= EV_RXCHAR;
  if (errors & CE_BREAK) events |= EV_BREAK;
  if (errors & kLineErrors) events |= EV_ERR;
  NoteEvents(events);
}

void CommPort::DrainOutput() {
  std::lock_guard lock(mutex_);
  if (!closed_ && !lost_) OfferWrite();
}

void CommPort::DeviceLost() {
  std::lock_guard lock(mutex_);
  if (closed_ || lost_) return;
  lost_ = true;
  // Bytes a read already holds are handed over; only an empty read fails.
  if (read_) FinishRead(read_->got > 0 ? 0 : ERROR_DEVICE_REMOVED);
  if (write_) FinishWrite(ERROR_DEVICE_REMOVED);
  if (wait_) {
    *wait_->mask = 0;
    Complete(wait_->overlapped, ERROR_DEVICE_REMOVED, 0);
    wait_.reset();
  }
}

bool CommPort::FailPendingRead(DWORD error) {
  std::lock_guard lock(mutex_);
  if (!read_) return false;
  FinishRead(error);
  return true;
}

bool CommPort::FailPendingWrite(DWORD error) {
  std::lock_guard lock(mutex_);
  if (!write_) return false;
  FinishWrite(error);
  return true;
}

bool CommPort::ExpireRead() {
  std::lock_guard lock(mutex_);
  if (!read_) return false;
  FinishRead(0);
  return true;
}

std::size_t CommPort::InputQueued() {
  std::lock_guard lock(mutex_);
  return input_.size();
}

bool CommPort::ReadPending() {
  std::lock_guard lock(mutex_);
  return read_.has_value();
}

bool CommPort::WritePending() {
  std::lock_guard lock(mutex_);
  return write_.has_value();
}

bool CommPort::WaitPending() {
  std::lock_guard lock(mutex_);
  return wait_.has_value();
}

}  // namespace win32_internal
