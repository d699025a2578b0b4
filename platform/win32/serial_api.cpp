// The communications functions: CreateFileA on "COMn", and each call handed
// to the port behind its handle.
#include <atomic>
#include <cstring>
#include <string>

#include "platform/win32/comm.h"
#include "platform/win32/prefix.h"
#include "platform/win32/serial_port.h"

using win32_internal::CommPort;

namespace {

// Null in the product; test support registers its fake device here.
std::atomic<win32_internal::CommDeviceOpener> registeredOpener{nullptr};

// Callers hold the returned shared_ptr for the whole call, so the port outlives a handle closed
// meanwhile on another thread. On null the last error is already set and they just return FALSE.
std::shared_ptr<CommPort> PortOf(HANDLE handle) {
  auto port = win32_internal::FindObjectAs<CommPort>(handle);
  if (!port) SetLastError(ERROR_INVALID_HANDLE);
  return port;
}

}  // namespace

void win32_internal::RegisterCommDeviceOpener(CommDeviceOpener opener) {
  registeredOpener.store(opener);
}

HANDLE CreateFileA(const char* fileName, DWORD /*desiredAccess*/, DWORD /*shareMode*/,
                   SECURITY_ATTRIBUTES* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (fileName == nullptr || creationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const int number = prefix::ComPortNumber(fileName);
  if (number == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // this layer opens serial ports only
    return INVALID_HANDLE_VALUE;
  }
  if ((flagsAndAttributes & FILE_FLAG_OVERLAPPED) == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);  // blocking port I/O is not offered
    return INVALID_HANDLE_VALUE;
  }

  DWORD error = 0;
  int osError = 0;
  std::unique_ptr<win32_internal::CommDevice> device;
  // Three outcomes: a device is used as it is; no device with an error fails with that error; no
  // device with error still 0 falls through to the real tty below.
  if (const win32_internal::CommDeviceOpener opener = registeredOpener.load())
    device = opener("COM" + std::to_string(number), &error);
  if (!device && error == 0) {
    const std::string path = prefix::ComDevicePath(number);
    if (path.empty()) {
      error = ERROR_FILE_NOT_FOUND;
    } else {
      device = win32_internal::OpenTtyDevice(path, &error, &osError);
    }
  }
  if (!device) {
    SetLastErrorFromErrno(error, osError);
    return INVALID_HANDLE_VALUE;
  }
  // Start calls shared_from_this, so a shared_ptr must own the port first. The handle is made
  // last, so no caller can reach a port whose clock thread is not running.
  auto port = std::make_shared<CommPort>(std::move(device));
  port->Start();
  return win32_internal::InsertObject(port);
}

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) {
  auto p = PortOf(port);
  return p ? p->Setup(inQueue, outQueue) : FALSE;
}

// Aborts end the pending operation with ERROR_OPERATION_ABORTED; PURGE_RXCLEAR alone drops queued
// input but leaves a pending read waiting.
BOOL PurgeComm(HANDLE port, DWORD flags) {
  auto p = PortOf(port);
  return p ? p->Purge(flags) : FALSE;
}

BOOL GetCommState(HANDLE port, DCB* dcb) {
  auto p = PortOf(port);
  return p ? p->GetState(dcb) : FALSE;
}

BOOL SetCommState(HANDLE port, const DCB* dcb) {
  auto p = PortOf(port);
  return p ? p->SetState(dcb) : FALSE;
}

// Operations already pending keep the deadlines they started with.
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts) {
  auto p = PortOf(port);
  return p ? p->SetTimeouts(timeouts) : FALSE;
}

BOOL SetCommMask(HANDLE port, DWORD mask) {
  auto p = PortOf(port);
  return p ? p->SetMask(mask) : FALSE;
}

// When this returns FALSE with ERROR_IO_PENDING, mask and overlapped are written later from
// another call or thread, so both must stay valid until the wait ends.
BOOL WaitCommEvent(HANDLE port, DWORD* mask, OVERLAPPED* overlapped) {
  auto p = PortOf(port);
  return p ? p->WaitEvent(mask, overlapped) : FALSE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* status) {
  auto p = PortOf(port);
  return p ? p->ClearError(errors, status) : FALSE;
}

BOOL EscapeCommFunction(HANDLE port, DWORD function) {
  auto p = PortOf(port);
  return p ? p->EscapeFunction(function) : FALSE;
}

// A pending read fills the caller's buffer directly, so the buffer must live until completion. A
// second read meanwhile fails with ERROR_INVALID_PARAMETER.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
              OVERLAPPED* overlapped) {
  auto p = PortOf(file);
  return p ? p->Read(buffer, bytesToRead, bytesRead, overlapped) : FALSE;
}

// The bytes are copied before this returns, so unlike a read's buffer this one may be reused at
// once; overlapped must still stay valid.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
  auto p = PortOf(file);
  return p ? p->Write(buffer, bytesToWrite, bytesWritten, overlapped) : FALSE;
}

// A timed-out read of 10 bytes that got 4 gives TRUE with 4, so callers must check the count.
// Without wait, a running operation gives FALSE with ERROR_IO_INCOMPLETE.
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait) {
  auto p = PortOf(file);
  return p ? p->OverlappedResult(overlapped, bytesTransferred, wait) : FALSE;
}
