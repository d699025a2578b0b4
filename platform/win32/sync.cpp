// Critical sections, Sleep and the per-thread last error.
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/win32/handles.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
thread_local int lastErrno = 0;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) {
  lastError = error;
  lastErrno = 0;
}
int GetLastErrno() { return lastErrno; }
void SetLastErrorFromErrno(DWORD error, int errnoValue) {
  lastError = error;
  lastErrno = errnoValue;
}

// The section's impl is a recursive mutex: its owner may enter again and must
// leave as often as it entered. Using a section before Initialize or after
// Delete is a fault of the caller, as on the system.
void InitializeCriticalSection(CRITICAL_SECTION* section) { section->impl = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete static_cast<std::recursive_mutex*>(section->impl);
  section->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  static_cast<std::recursive_mutex*>(section->impl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
