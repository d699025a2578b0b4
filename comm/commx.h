// TCommX: a non-visual component that owns one serial port "COMn".
//
// Contract:
// - Every operation runs on the thread that created the component (the main
//   thread); the events are raised there too, from the component's hidden
//   notification window, which the worker threads report to.
// - Settings are stored at once and applied to the driver only while the port
//   is open; Open applies all of them. While closed, a setter never raises and
//   calls nothing; a value the driver refuses makes the next Open fail with
//   that setter's message.
// - Handle() alone tells whether the port is open (INVALID_HANDLE_VALUE when
//   closed).
// - Open and the setters raise ECommError (comm_error.h), which carries the
//   failure's code and the system's error; a failed Open leaves the component
//   closed with no worker thread running.
// - Close never raises and returns within a few hundred milliseconds. When it
//   returns, both worker threads have made their last use of the component and
//   of the port; each thread object frees itself about a second later
//   (TThread::WaitForSelfFreeingThreads waits for that).
// - Write copies the bytes into blocks for the transmit thread and returns; it
//   waits only while 32 blocks are queued, processing the application's
//   messages meanwhile. WriteWithin waits for room at most a given time and
//   runs nothing else meanwhile: no message, no handler. Send errors of
//   both reach OnError only.
// - Read and ReadByte wait on the calling thread, processing the
//   application's messages as they come, for at most about TimeOutReceive
//   ms; ReadQueued never waits. At most one read per component at a time: handlers that
//   run during the wait must not read from the same component.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "comm/comm_enums.h"
#include "comm/comm_error.h"
#include "comm/transmit_counters.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/sysutils.h"
#include "platform/win32/win32.h"

// Reports of the worker threads to the notification window.
inline constexpr UINT WM_COMMRECEIVE = WM_USER + 0x100;  // bytes arrived
inline constexpr UINT WM_COMMBREAK = WM_USER + 0x101;    // lParam: the event mask
inline constexpr UINT WM_COMMERROR = WM_USER + 0x102;    // lParam: CE_* bits & 0x0E
// Thread message to the transmit thread: wParam byte count, lParam the block.
inline constexpr UINT WM_COMMTRANS = WM_USER + 0x100;

// The line error bits that are reported: overrun, parity and framing.
inline constexpr DWORD kCommReportedErrors = CE_OVERRUN | CE_RXPARITY | CE_FRAME;

using TCommReceiveEvent = std::function<void(TComponent* Sender, int ReceiveSize)>;
using TCommBreakEvent = std::function<void(TComponent* Sender)>;
using TCommErrEvent = std::function<void(TComponent* Sender, int ErrorState)>;

class TCommTransThread;
class TCommReceiveThread;

class TCustomCommX : public TComponent {
 public:
  explicit TCustomCommX(TComponent* Owner);
  ~TCustomCommX() override;

  // Queues Size bytes for sending. False when the port is closed, has no
  // transmit thread, or cannot take blocks (BufLenTrans below 1, a null
  // Buffer with bytes to send, a negative Size); True for Size 0.
  virtual bool Write(const void* Buffer, int Size);
  // Queues Size bytes as Write does, but waits for room in the transmit queue
  // at most WaitMs in all (0: not at all) and handles no message meanwhile.
  // False as for Write, and when no room came in time: the blocks queued
  // until then stay queued, the rest is not (bytes that fit one block of
  // BufLenTrans are queued whole or not at all).
  bool WriteWithin(const void* Buffer, int Size, int WaitMs);
  // Reads up to Size bytes: the count read (0 after a time-out with nothing
  // received), or -1 when the port is closed or closes during the wait, there
  // is no receive watcher, Buffer is null, Size is negative, or the read fails.
  virtual int Read(void* Buffer, int Size);
  // One byte as 0..255, or -1 (time-out, failure).
  int ReadByte();
  // Reads what has arrived, up to Size bytes, without waiting and without
  // processing messages: the count read (0 when nothing is there), or -1
  // when the port is closed, there is no receive watcher, Buffer is null,
  // Size is negative, or the read fails (a device that went away, once every
  // byte it left has been read).
  int ReadQueued(void* Buffer, int Size);

  void Open();
  void Close();

  void SetPortNo(int Value);
  void SetBitRate(int Value);
  void SetCharSize(int Value);
  void SetParityBit(TCommParityBits Value);
  void SetStopBit(TCommStopBits Value);
  void SetFlowCtrl(TCommFlowCtrls Value);
  void SetTimeOutTrans(int Value);
  void SetTimeOutReceive(int Value);
  void SetBufLenTrans(int Value);
  void SetBufLenReceive(int Value);

  int PortNo() const { return FPortNo; }
  int BitRate() const { return FBitRate; }
  int CharSize() const { return FCharSize; }
  TCommParityBits ParityBit() const { return FParityBit; }
  TCommStopBits StopBit() const { return FStopBit; }
  TCommFlowCtrls FlowCtrl() const { return FFlowCtrl.load(std::memory_order_relaxed); }
  int TimeOutTrans() const { return FTimeOutTrans; }
  int TimeOutReceive() const { return FTimeOutReceive; }
  int BufLenTrans() const { return FBufLenTrans; }
  int BufLenReceive() const { return FBufLenReceive; }
  DWORD Handle() const { return FHandle; }
  // Whether the port is open: Handle() is not INVALID_HANDLE_VALUE.
  bool PortOpen() const { return FHandle != INVALID_HANDLE_VALUE; }

  // The event handlers, read and assigned in place: comm.OnReceive() = ...
  TCommReceiveEvent& OnReceive() { return FOnReceive; }
  TCommBreakEvent& OnBreak() { return FOnBreak; }
  TCommErrEvent& OnError() { return FOnError; }

  // Discards unsent data; returns when every queued block has been counted off.
  void PurgeTrans();
  void PurgeReceive();
  // Bytes waiting in the driver's receive queue; 0 when closed or unknown.
  int InQueCount();
  void SetRTS(bool Value);
  void SetDTR(bool Value);

 protected:
  void StartThreads();
  void ApplyTimeOuts();
  COMMTIMEOUTS TimeOuts() const;
  void ApplyBufLen();
  void WndProc(TMessage& Msg);
  void DoReceive();
  void DoBreak();
  void DoError(int Flags);

  HWND FWindowHandle = 0;
  TCommReceiveEvent FOnReceive;
  TCommBreakEvent FOnBreak;
  TCommErrEvent FOnError;
  TCommTransThread* FTransThread = nullptr;
  TCommReceiveThread* FReceiveThread = nullptr;
  // Held around the transmit thread's WriteFile and the transmit purge's
  // PurgeComm: the two never overlap.
  CRITICAL_SECTION FTransLock;
  TransmitCounters FTransCounters;
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  int FPortNo = 1;
  int FBitRate = 9600;
  int FCharSize = 8;
  TCommParityBits FParityBit = cpbNone;
  TCommStopBits FStopBit = csb1;
  // Read by the transmit thread at each RTS step, without a lock.
  std::atomic<TCommFlowCtrls> FFlowCtrl{cfcRtsCts};
  int FTimeOutTrans = 3000;
  int FTimeOutReceive = 3000;
  int FBufLenTrans = 2048;
  int FBufLenReceive = 2048;
  DCB FDCB;
  HANDLE FReadEvent = 0;
  OVERLAPPED FReadOverlapped;
  // Set by each worker thread after its last use of this component and of the
  // port handle; Close waits for both before it closes the handle, so that the
  // destructor never deletes a lock a thread still holds.
  HANDLE FTransLoopLeft = 0;
  HANDLE FReceiveLoopLeft = 0;
  // True while Close runs: notifications are dropped from its start on.
  bool FClosing = false;

 private:
  bool TransThreadRunning() const;
  // Cuts the bytes into blocks and queues them; while 32 blocks are queued
  // it calls WaitForRoom, and gives up when that returns false.
  bool QueueBlocks(const void* Buffer, int Size, const std::function<bool()>& WaitForRoom);
  void WaitForThreadsToLeave();
  // Posts WM_COMMERROR for the reported line error bits of a failed read.
  void ReportReadErrors();
};

// The published component: the settings and events as properties.
class TCommX : public TCustomCommX {
 public:
  using TCustomCommX::TCustomCommX;
};
