// Inside the win32 layer: one open serial port, and the device behind it.
//
// CommPort holds everything the communications functions promise: the input
// queue in user space, the error bits, the event mask, one pending read, one
// pending write and one pending WaitCommEvent, the time-outs that end them,
// and the OVERLAPPED records they complete. The device end is a CommDevice: a
// tty (serial_termios.cpp), or one that a registered opener gives (the fake
// device of the tests, fake_comm.cpp, in the test library only).
//
// Limits: one read, one write and one WaitCommEvent may be pending at a time;
// a second one fails with ERROR_INVALID_PARAMETER.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/comm.h"
#include "platform/win32/comm_call.h"
#include "platform/win32/kernel_object.h"

namespace win32_internal {

class CommPort;

// The device end of a port. Every member except Attach and Shutdown is
// called with the port's lock held and must not call back into the port.
class CommDevice {
 public:
  virtual ~CommDevice() = default;
  // The port is ready: start delivering (a worker thread, for a tty).
  virtual void Attach(const std::shared_ptr<CommPort>& port) = 0;
  // Stop delivering and let the device go; called once, without the lock.
  virtual void Shutdown() = 0;

  // Applies a checked DCB: 0, or a Win32 error with the device left exactly
  // as it was. `accepted` is what the device now holds.
  virtual DWORD ApplyState(const DCB& wanted, DCB* accepted) = 0;
  virtual void ReadState(DCB* dcb) = 0;
  virtual DWORD SetQueueSizes(DWORD inQueue, DWORD outQueue) = 0;
  virtual DWORD AcceptTimeouts(const COMMTIMEOUTS& timeouts) = 0;
  virtual DWORD Escape(DWORD function) = 0;
  virtual void FlushInput() = 0;
  virtual void FlushOutput() = 0;
  virtual DWORD DriverInputBytes() = 0;   // received, not yet in the port's queue
  virtual DWORD DriverOutputBytes() = 0;  // written, not yet on the line
  // Error bits the device found on its own (overrun counters, failed writes).
  virtual DWORD TakeErrors() = 0;
  // A read is about to start: 0, or the error it fails with at once.
  virtual DWORD ReadRefusal() = 0;
  // Takes what it can of the bytes now: the count taken (may be 0: the rest
  // waits until the device calls CommPort::DrainOutput), or -1 with *error.
  virtual long Write(const BYTE* data, std::size_t size, DWORD* error) = 0;
  // Something changed that the device may wait for: output to drain, room
  // in the input queue.
  virtual void Wake() = 0;
  // The recorder a test attached to this device, asked once when the port
  // is made; the port then describes each call to it, whether it succeeded
  // or not. nullptr (a tty): no call is described, no written byte copied.
  virtual CommCallRecorder* Recorder() { return nullptr; }
};

class CommPort : public KernelObject, public std::enable_shared_from_this<CommPort> {
 public:
  explicit CommPort(std::unique_ptr<CommDevice> device);
  ~CommPort() override;
  // Starts the time-out clock and attaches the device.
  void Start();
  // CloseHandle: pending I/O ends with ERROR_OPERATION_ABORTED, the device
  // is let go.
  void Close() override;

  // The communications functions; each sets the last error when it fails.
  BOOL Setup(DWORD inQueue, DWORD outQueue);
  BOOL Purge(DWORD flags);
  BOOL GetState(DCB* dcb);
  BOOL SetState(const DCB* dcb);
  BOOL SetTimeouts(const COMMTIMEOUTS* timeouts);
  BOOL SetMask(DWORD mask);
  BOOL WaitEvent(DWORD* mask, OVERLAPPED* overlapped);
  BOOL ClearError(DWORD* errors, COMSTAT* status);
  BOOL EscapeFunction(DWORD function);
  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped);
  BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped);
  BOOL OverlappedResult(OVERLAPPED* overlapped, DWORD* done, BOOL wait);

  // ---- The device end.
  // Room for received bytes. With input flow control (XON/XOFF, or the RTS
  // or DTR handshake) it is the queue's free space plus what a pending read
  // still takes, and a tty stops draining its driver at 0 so that the
  // handshake holds the sender back. Without it nothing can hold the sender
  // back: the room never ends, the queue grows up to kUnflowedInputLimit
  // whatever size was asked for, and what lies beyond is lost as an overrun
  // here, where it is reported, rather than unseen in the driver.
  std::size_t InputRoom();
  // Bytes and the error bits found with them (CE_*; CE_BREAK for a break).
  // Bytes the queue cannot take are dropped with CE_RXOVER, and without
  // input flow control also CE_OVERRUN.
  void Received(const BYTE* data, std::size_t size, DWORD errors);
  // Offers the pending write to the device again.
  void DrainOutput();
  // The device went away: pending and later I/O fail.
  void DeviceLost();
  // Fails the pending read or write with `error`; false when none is pending.
  bool FailPendingRead(DWORD error);
  bool FailPendingWrite(DWORD error);
  bool ExpireRead();
  std::size_t InputQueued();
  bool ReadPending();
  bool WritePending();
  bool WaitPending();

 private:
  using Clock = std::chrono::steady_clock;
  struct ReadOp {
    OVERLAPPED* overlapped = nullptr;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    DWORD got = 0;
    bool endOnFirstByte = false;
    DWORD interval = 0;  // 0: no interval time-out
    std::optional<Clock::time_point> totalDeadline;
    std::optional<Clock::time_point> intervalDeadline;
  };
  struct WriteOp {
    OVERLAPPED* overlapped = nullptr;
    std::vector<BYTE> data;
    std::size_t written = 0;
    std::optional<Clock::time_point> deadline;
  };
  struct WaitOp {
    OVERLAPPED* overlapped = nullptr;
    DWORD* mask = nullptr;
  };

  // All with mutex_ held.
  void Complete(OVERLAPPED* overlapped, DWORD error, DWORD bytes);
  void FinishRead(DWORD error);
  void FinishWrite(DWORD error);
  void FinishWait(DWORD events);
  void NoteEvents(DWORD events);
  void FillPendingRead();
  void OfferWrite();
  DWORD Refusal() const;  // error for I/O on a closed or lost port, else 0
  // Sets the last error of a failed call, and hands the call to the
  // recorder, if there is one.
  void Record(CommCall call);
  std::optional<Clock::time_point> NextDeadline() const;
  void ExpireDeadlines(Clock::time_point now);
  void ClockLoop();
  std::size_t InputLimit() const;
  void WakeForRoom();

  std::unique_ptr<CommDevice> device_;
  CommCallRecorder* const recorder_;  // device_'s, or nullptr
  std::mutex mutex_;
  // An operation ended: for GetOverlappedResult's waits, counted so that the
  // many reads that end at once wake nobody.
  std::condition_variable changed_;
  int completionWaiters_ = 0;
  std::condition_variable clockChanged_;  // a deadline was set or moved, or the port closed
  std::thread clock_;
  bool stopClock_ = false;
  bool closed_ = false;
  bool lost_ = false;

  std::deque<BYTE> input_;
  std::size_t inputCapacity_ = 4096;  // as SetupComm asked; never shrinks
  bool inputFlow_ = false;            // the state holds input flow control
  bool starved_ = false;              // InputRoom said 0: the device waits for a wake
  DWORD errors_ = 0;
  DWORD mask_ = 0;
  DWORD history_ = 0;  // masked events since the last wait ended or SetCommMask
  COMMTIMEOUTS timeouts_{};
  std::optional<ReadOp> read_;
  std::optional<WriteOp> write_;
  std::optional<WaitOp> wait_;
};

// How far a receive queue without input flow control grows: a window that
// does not read for a while (a dialog's loop) loses nothing below it.
inline constexpr std::size_t kUnflowedInputLimit = std::size_t{16} << 20;

// CreateFileA's device end for a tty: nullptr with *error set when it cannot
// open, and *osError the errno behind it (0 when no system call failed).
std::unique_ptr<CommDevice> OpenTtyDevice(const std::string& path, DWORD* error, int* osError);

// A device end that CreateFileA asks before it looks in the prefix. It
// returns the device for `comName` ("COM7"), nullptr with *error set when
// that device cannot open, or nullptr with *error 0 when the name is not its
// own. Test support registers one (the fake device); the product registers
// none, so its ports are always ttys. Registering replaces the opener before.
using CommDeviceOpener = std::unique_ptr<CommDevice> (*)(const std::string& comName,
                                                         DWORD* error);
void RegisterCommDeviceOpener(CommDeviceOpener opener);

// The checks every device shares: 0 or ERROR_INVALID_PARAMETER.
DWORD CheckDcb(const DCB& dcb);

}  // namespace win32_internal
