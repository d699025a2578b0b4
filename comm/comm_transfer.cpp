// Data transfer of TCustomCommX: queued writes, reads that keep the
// application responsive while they wait.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "comm/comm_threads.h"
#include "comm/commx.h"
#include "platform/vcl/forms.h"

namespace {

// Write waits for room while this many blocks are queued.
constexpr int kMaxQueuedBlocks = 32;
// The longest a waiting read sleeps without a look at its port: a read that
// ends sets its event and wakes the wait at once, so this only bounds a lost
// wake.
constexpr DWORD kReadWakeMs = 250;
// The longest WriteWithin sleeps without a look at its deadline and its port.
constexpr int kRoomSliceMs = 50;

}  // namespace

bool TCustomCommX::Write(const void* Buffer, int Size) {
  return QueueBlocks(Buffer, Size, [] {
    Application->ProcessMessages();
    Sleep(1);
    return true;
  });
}

bool TCustomCommX::WriteWithin(const void* Buffer, int Size, int WaitMs) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(WaitMs, 0));
  return QueueBlocks(Buffer, Size, [this, deadline] {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Woken by a block counted off, at the latest after a slice; nothing
    // else runs meanwhile.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    FTransCounters.WaitForFewerBlocks(
        kMaxQueuedBlocks,
        std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(kRoomSliceMs)));
    return true;
  });
}

bool TCustomCommX::QueueBlocks(const void* Buffer, int Size,
                               const std::function<bool()>& WaitForRoom) {
  if (Size == 0) return true;
  if (Size < 0 || Buffer == nullptr) return false;

  const BYTE* position = static_cast<const BYTE*>(Buffer);
  int remaining = Size;
  while (remaining > 0) {
    if (FHandle == INVALID_HANDLE_VALUE || !TransThreadRunning()) return false;
    // A block size below 1 would never make progress.
    if (FBufLenTrans < 1) return false;

    if (FTransCounters.Snapshot().blocks >= kMaxQueuedBlocks) {
      if (!WaitForRoom()) return false;
      continue;
    }

    const int n = std::min(remaining, FBufLenTrans);
    // Without memory these bytes are skipped; the rest still goes.
    if (HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<std::size_t>(n))) {
      std::memcpy(block, position, static_cast<std::size_t>(n));
      // Counted before the thread can see the block.
      FTransCounters.Add(n);

      const DWORD threadId = FTransThread->ThreadID();
      // The thread's queue exists only after its first pass: wake it and try
      // again until it does.
      while (!PostThreadMessageA(threadId, WM_COMMTRANS, static_cast<WPARAM>(n),
                                 reinterpret_cast<LPARAM>(block))) {
        if (!TransThreadRunning()) {
          // The thread left on its own and will never take this block.
          GlobalFree(block);
          FTransCounters.CountOff(n);
          return false;
        }
        SetEvent(FTransThread->FWakeEvent.load());
      }
      SetEvent(FTransThread->FWakeEvent.load());
    }
    position += n;
    remaining -= n;
  }
  return true;
}

int TCustomCommX::Read(void* Buffer, int Size) {
  if (FHandle == INVALID_HANDLE_VALUE || FReceiveThread == nullptr || Buffer == nullptr) return -1;
  // A negative count would reach the driver as a huge one.
  if (Size < 0) return -1;
  if (Size == 0) return 0;

  const HANDLE port = FHandle;
  DWORD count = 0;
  if (ReadFile(port, Buffer, static_cast<DWORD>(Size), &count, &FReadOverlapped)) {
    return static_cast<int>(count);
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    ReportReadErrors();
    return -1;
  }
  for (;;) {
    if (GetOverlappedResult(port, &FReadOverlapped, &count, FALSE)) return static_cast<int>(count);
    // A finished read that failed cannot succeed on a later poll.
    if (GetLastError() != ERROR_IO_INCOMPLETE) {
      ReportReadErrors();
      return -1;
    }
    // Wakes when the read ends, when a message or window event comes, or
    // after a while at the latest; never spins.
    Application->HandleMessagesUntilSet(FReadEvent, kReadWakeMs);
    // Closed (or closed and opened again) by a handler meanwhile: this read
    // was ended with the old port.
    if (FHandle != port || FReceiveThread == nullptr) return -1;
  }
}

int TCustomCommX::ReadQueued(void* Buffer, int Size) {
  if (FHandle == INVALID_HANDLE_VALUE || FReceiveThread == nullptr || Buffer == nullptr) return -1;
  if (Size < 0) return -1;
  if (Size == 0) return 0;
  // For this one read the port returns at once with what it has queued.
  COMMTIMEOUTS atOnce = TimeOuts();
  atOnce.ReadIntervalTimeout = MAXDWORD;
  atOnce.ReadTotalTimeoutMultiplier = 0;
  atOnce.ReadTotalTimeoutConstant = 0;
  if (!SetCommTimeouts(FHandle, &atOnce)) return -1;
  DWORD count = 0;
  const bool done = ReadFile(FHandle, Buffer, static_cast<DWORD>(Size), &count, &FReadOverlapped);
  const COMMTIMEOUTS usual = TimeOuts();
  SetCommTimeouts(FHandle, &usual);
  if (!done) {
    ReportReadErrors();
    return -1;
  }
  return static_cast<int>(count);
}

int TCustomCommX::ReadByte() {
  BYTE value = 0;
  return Read(&value, 1) == 1 ? static_cast<int>(value) : -1;
}

void TCustomCommX::ReportReadErrors() {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(FHandle, &errors, &status)) return;
  errors &= kCommReportedErrors;
  if (errors != 0) PostMessageA(FWindowHandle, WM_COMMERROR, 0, static_cast<LPARAM>(errors));
}
