// One call of the communications functions as a port saw it: what was asked,
// what it returned, for the tests that want a record of the calls. A port
// describes its calls to a CommCallRecorder only when its device end has one
// attached (CommDevice::Recorder): the fake device of the tests does
// (fake_comm.h), a tty never does, so the product records nothing and a
// write copies no bytes for a record.
#pragma once

#include <string>

#include "platform/win32/comm.h"

enum class CommCallKind {
  CreateFile,
  SetupComm,
  PurgeComm,
  GetCommState,
  SetCommState,
  SetCommTimeouts,
  SetCommMask,
  WaitCommEvent,
  ClearCommError,
  EscapeCommFunction,
  ReadFile,
  WriteFile,
  CloseHandle,
};

// GetOverlappedResult is not described: callers poll it every millisecond.
struct CommCall {
  CommCallKind kind = CommCallKind::CreateFile;
  // SetupComm: input queue size; PurgeComm: flags; SetCommMask: mask;
  // EscapeCommFunction: function code; ReadFile/WriteFile: byte count asked
  // for; ClearCommError: the error bits it returned; WaitCommEvent: the event
  // mask when it completed at once (0 when it went pending).
  DWORD value = 0;
  // SetupComm: output queue size; ClearCommError: COMSTAT.cbInQue.
  DWORD value2 = 0;
  DCB dcb{};                 // SetCommState: the record passed; GetCommState: the record returned
  COMMTIMEOUTS timeouts{};   // SetCommTimeouts: the record passed
  std::string data;          // WriteFile: the bytes passed
  BOOL result = FALSE;       // what the call returned
  DWORD error = 0;           // GetLastError after FALSE (ERROR_IO_PENDING for a started operation)
};

// Keeps a port's calls. Called with the port's lock held, from any thread
// that calls the port; it must not call back into the port.
class CommCallRecorder {
 public:
  virtual ~CommCallRecorder() = default;
  virtual void Record(const CommCall& call) = 0;
};
