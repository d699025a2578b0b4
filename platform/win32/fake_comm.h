// A fake serial device for tests: it stands behind a COM name instead of a
// tty, records every driver call, refuses chosen settings and lets the test
// play the line (received bytes, breaks, line errors, failing or stalled
// writes, read time-outs on demand).
//
//   FakeCommDevice dev("COM7");            // registers COM7
//   HANDLE h = CreateFileA("COM7", ...);  // opens the fake, not a tty
//   dev.Receive("IN;SP1;");               // bytes arrive on the line
//   ... dev.CallsOf(CommCallKind::SetCommState) ...
//
// The port behind the handle is the same one a tty gets: queues, overlapped
// completion, COMMTIMEOUTS, event masks and error bits behave alike. Only the
// device end is played by the test. Time-outs run in real time; ExpireRead()
// ends a pending read at once as its time-out would.
//
// Thread safety: every member may be called from any thread, also while
// another thread is inside a port call.
//
// Test support (plotix_win32_testing), not for the product: the first fake
// made registers the fake devices as the serial layer's device opener, so
// only a program that links this library can open one.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/comm.h"
#include "platform/win32/comm_call.h"

// The name of a kind of call, for test output ("SetCommState").
const char* CommCallName(CommCallKind kind);

class FakeCommDevice {
 public:
  // Registers the device under `comName` ("COM7"; matched without regard to
  // case). Throws std::logic_error when that name is already registered.
  explicit FakeCommDevice(const std::string& comName);
  // Unregisters. A port still open on the device behaves like one whose
  // adapter was pulled: pending and later I/O fail until it is closed.
  ~FakeCommDevice();
  FakeCommDevice(const FakeCommDevice&) = delete;
  FakeCommDevice& operator=(const FakeCommDevice&) = delete;

  // ---- The record of driver calls, in the order they were made.
  // Whether the device keeps one (at first it does). Switched off, the next
  // opening attaches no recorder to its port, which then records nothing,
  // as a tty's port never does; what the device holds and the bytes it
  // takes are the same either way.
  void KeepRecord(bool keep);
  std::vector<CommCall> Calls() const;
  std::vector<CommCall> CallsOf(CommCallKind kind) const;
  std::size_t CountOf(CommCallKind kind) const;
  void ClearCalls();
  // Waits until at least `count` calls of `kind` are in the record; false
  // when `timeout` ends first. For calls made by another thread.
  bool WaitForCalls(CommCallKind kind, std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // ---- What the device holds now.
  bool IsOpen() const;
  int OpenCount() const;              // successful CreateFileA calls so far
  // The configuration last accepted (at first 9600 8N1, DTR and RTS enabled).
  DCB State() const;
  COMMTIMEOUTS Timeouts() const;      // the time-outs last accepted
  DWORD EventMask() const;            // SetCommMask's value
  DWORD InputQueueSize() const;       // SetupComm's sizes last accepted
  DWORD OutputQueueSize() const;
  bool Rts() const;                   // line levels, from the DCB and EscapeCommFunction
  bool Dtr() const;
  bool BreakOn() const;
  std::string Written() const;        // every byte the device has taken from writes, in order
  std::size_t InputQueued() const;    // received bytes waiting to be read
  bool ReadPending() const;
  bool WritePending() const;
  bool WaitPending() const;           // an overlapped WaitCommEvent is waiting
  // Waits until a read (write, wait) is pending; false on time-out.
  bool WaitUntilReadPending(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  bool WaitUntilWritePending(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  bool WaitUntilWaitPending(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // ---- Settings the device refuses. A refused SetCommState fails with
  // ERROR_INVALID_PARAMETER and leaves State() as it was.
  void RefuseBaudRate(DWORD rate);
  void RefuseByteSize(BYTE size);
  void RefuseParity(BYTE parity);
  void RefuseStopBits(BYTE stopBits);
  void RefuseFlags(DWORD flagsWord);  // the whole DCB.Flags word
  void ClearRefusals();
  void FailSetupComm(bool fail);         // SetupComm fails with ERROR_INVALID_PARAMETER
  void FailSetCommTimeouts(bool fail);   // SetCommTimeouts fails with ERROR_INVALID_PARAMETER
  void FailOpen(DWORD error);            // CreateFileA fails with `error`; 0 lets it open again

  // ---- The line, as the device sees it.
  // Bytes arrive. Beyond the input queue size (SetupComm) they are dropped
  // and ClearCommError reports CE_RXOVER.
  void Receive(std::string_view bytes);
  // A break arrives: CE_BREAK and EV_BREAK.
  void ReceiveBreak();
  // Line errors (CE_OVERRUN, CE_RXPARITY, CE_FRAME, ...): ClearCommError
  // reports them, and EV_ERR fires for overrun, parity and framing errors.
  void ReceiveLineErrors(DWORD ceBits);

  // Writes from now on fail with `error` (a stalled write too); ClearCommError
  // then reports `ceBits` once per failed write.
  void FailWrites(DWORD ceBits, DWORD error = ERROR_GEN_FAILURE);
  // Writes from now on stay pending until ReleaseWrites, a purge, their
  // time-out or CloseHandle.
  void StallWrites();
  // Back to normal: writes complete at once; a stalled write completes now.
  void ReleaseWrites();
  // Reads from now on fail with `error` (a pending one too); ClearCommError
  // then reports `ceBits` once per failed read. ReleaseReads ends that.
  void FailReads(DWORD ceBits, DWORD error = ERROR_GEN_FAILURE);
  void ReleaseReads();
  // Ends the pending read as its total time-out would: success with the
  // bytes it has. False when no read is pending.
  bool ExpireRead();
  // The device goes away: pending I/O fails with ERROR_DEVICE_REMOVED, and
  // so does later I/O until the port is closed.
  void Unplug();

  struct Shared;  // state shared with the port that has the device open

 private:
  std::shared_ptr<Shared> shared_;
};
