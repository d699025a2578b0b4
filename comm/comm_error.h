// ECommError, the serial component's exception.
//
// It says which of the component's eleven failures it is (Code), with that
// failure's message as its text (comm_messages.h, byte for byte), and keeps
// the system's error from the point where it was raised: the POSIX errno
// behind the failure (OsError, 0 when no system call failed) and the Win32
// error the platform layer reported (LastError). Callers decide by these,
// never by the message text.
#pragma once

#include <cstdint>

#include "platform/vcl/sysutils.h"

// Numbered as the component's documentation numbers its messages.
enum class TCommErrorCode : std::uint8_t {
  AlreadyOpen = 1,          // Open on an open port
  OpenFailed = 2,           // the port would not open
  TransThreadFailed = 3,    // the transmit thread could not be made
  ReceiveThreadFailed = 4,  // the receive watcher could not be made
  BitRateFailed = 5,        // the driver refused the setting ...
  CharSizeFailed = 6,
  ParityFailed = 7,
  StopBitFailed = 8,
  FlowCtrlFailed = 9,
  TimeOutsFailed = 10,
  BufLenFailed = 11,
};

// The message of a failure (UTF-8).
const char* CommErrorMessage(TCommErrorCode Code);

class ECommError : public Exception {
 public:
  explicit ECommError(TCommErrorCode Code, int OsError = 0, std::uint32_t LastError = 0);
  // The same failure told in other words (the component's message and more).
  ECommError(const ECommError& Failure, AnsiString Explained);

  TCommErrorCode Code;
  int OsError;
  std::uint32_t LastError;
};
