// Serial ports: CreateFileA on "COMn" and the communications functions.
//
// "COMn" is the device that the prefix's dosdevices/comN link names, or
// /dev/ttyS(n-1) without a link (see prefix.h). In a test program, a name
// that the fake device (fake_comm.h, test support) has taken opens that
// device instead. A port is opened
// exclusively, against this process and every other one. Only overlapped
// (FILE_FLAG_OVERLAPPED) access is offered, which is all the component uses.
//
// Overlapped I/O: ReadFile, WriteFile and WaitCommEvent return TRUE when done
// at once, or FALSE with ERROR_IO_PENDING; the record's event is reset when
// the operation starts and set when it ends. GetOverlappedResult with
// wait FALSE gives ERROR_IO_INCOMPLETE while it runs. PurgeComm with the
// abort flags and CloseHandle end pending I/O with ERROR_OPERATION_ABORTED and
// signal its event. A device that goes away makes I/O fail, not hang.
//
// More of the port's rules:
// - One ReadFile, one WriteFile and one WaitCommEvent may be pending per
//   port; a second one fails with ERROR_INVALID_PARAMETER. SetCommMask ends
//   a pending WaitCommEvent with an empty mask.
// - EV_RXCHAR, EV_BREAK and EV_ERR that happen while no wait is pending are
//   reported by the next wait, once; bytes that merely sit unread do not
//   wake a wait again.
// - SetupComm's input size is a request: the input queue (4096 bytes at
//   first) grows to it and never shrinks. While the queue is full a tty is
//   not drained, so flow control can act; no byte is dropped.
// - A busy port (open here or locked by another process) fails CreateFileA
//   with ERROR_ACCESS_DENIED, a missing one with ERROR_FILE_NOT_FOUND.
// - On a tty, SetCommState refuses with ERROR_NOT_SUPPORTED what Linux cannot
//   do: DTR/DSR handshake, RTS toggling, DSR sensitivity, error and null
//   character replacement, abort on error, and CTS output flow without RTS
//   input flow (Linux has them only together). A value that the driver does
//   not take, found by reading the settings back, fails with
//   ERROR_INVALID_PARAMETER and leaves the device as it was.
// - Parity and framing errors and breaks are seen on a tty (CE_RXPARITY,
//   CE_FRAME, CE_BREAK); overruns (CE_OVERRUN) only where the driver counts
//   them. A byte received with an error is still delivered.
// - A failed I/O on a device that went away reports ERROR_DEVICE_REMOVED;
//   bytes received before that are still read first.
#pragma once

#include "platform/win32/handles.h"
#include "platform/win32/types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

struct OVERLAPPED {
  std::uintptr_t Internal = 0;      // status of the operation
  std::uintptr_t InternalHigh = 0;  // bytes transferred
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  HANDLE hEvent = 0;
};

// The device control block, 28 bytes as on the system. The bit fields of the
// system's record are one 32-bit word here, Flags; the DCB_* constants name
// its bits.
struct DCB {
  DWORD DCBlength = 0;
  DWORD BaudRate = 0;
  DWORD Flags = 0;
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 0;
  BYTE Parity = 0;
  BYTE StopBits = 0;
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;
};
static_assert(sizeof(DCB) == 28);

inline constexpr DWORD DCB_fBinary = 0x0001;
inline constexpr DWORD DCB_fParity = 0x0002;
inline constexpr DWORD DCB_fOutxCtsFlow = 0x0004;
inline constexpr DWORD DCB_fOutxDsrFlow = 0x0008;
inline constexpr int DCB_fDtrControlShift = 4;  // two bits
inline constexpr DWORD DCB_fDsrSensitivity = 0x0040;
inline constexpr DWORD DCB_fTXContinueOnXoff = 0x0080;
inline constexpr DWORD DCB_fOutX = 0x0100;
inline constexpr DWORD DCB_fInX = 0x0200;
inline constexpr DWORD DCB_fErrorChar = 0x0400;
inline constexpr DWORD DCB_fNull = 0x0800;
inline constexpr int DCB_fRtsControlShift = 12;  // two bits
inline constexpr DWORD DCB_fAbortOnError = 0x4000;

inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
  DWORD Flags = 0;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
};

inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

inline constexpr DWORD EV_RXCHAR = 0x0001;
inline constexpr DWORD EV_RXFLAG = 0x0002;
inline constexpr DWORD EV_TXEMPTY = 0x0004;
inline constexpr DWORD EV_CTS = 0x0008;
inline constexpr DWORD EV_DSR = 0x0010;
inline constexpr DWORD EV_RLSD = 0x0020;
inline constexpr DWORD EV_BREAK = 0x0040;
inline constexpr DWORD EV_ERR = 0x0080;
inline constexpr DWORD EV_RING = 0x0100;

inline constexpr DWORD CE_RXOVER = 0x0001;
inline constexpr DWORD CE_OVERRUN = 0x0002;
inline constexpr DWORD CE_RXPARITY = 0x0004;
inline constexpr DWORD CE_FRAME = 0x0008;
inline constexpr DWORD CE_BREAK = 0x0010;
inline constexpr DWORD CE_TXFULL = 0x0100;

inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HANDLE port, DWORD flags);
BOOL GetCommState(HANDLE port, DCB* dcb);
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
BOOL SetCommMask(HANDLE port, DWORD mask);
BOOL WaitCommEvent(HANDLE port, DWORD* mask, OVERLAPPED* overlapped);
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status);
BOOL EscapeCommFunction(HANDLE port, DWORD function);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
              OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped);
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait);
