// Handles, events, waits, critical sections, pauses, global memory and the
// per-thread last error.
//
// Contracts:
// - CloseHandle on an unknown or already closed handle fails with
//   ERROR_INVALID_HANDLE. A closed handle's value is not handed out again soon
//   (the values cycle through a large space), so a late call on a stale handle
//   fails instead of reaching another object.
// - WaitForSingleObject returns WAIT_OBJECT_0 when the event is (or becomes)
//   signalled within the time-out, WAIT_TIMEOUT otherwise, WAIT_FAILED on a bad
//   handle. An auto-reset event is reset by the wait that it releases.
//   Closing an event that another thread waits on releases that wait with
//   WAIT_FAILED.
// - GetLastError is per thread; functions that fail set it. GetLastErrno
//   gives the POSIX errno behind that last error where a system call failed
//   (0 where the layer itself refused, or SetLastError set the error).
#pragma once

#include <functional>

#include "platform/win32/types.h"

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

inline constexpr UINT GMEM_FIXED = 0;

DWORD GetLastError();
void SetLastError(DWORD error);
int GetLastErrno();
// Sets the last error and the errno behind it.
void SetLastErrorFromErrno(DWORD error, int errnoValue);

BOOL CloseHandle(HANDLE handle);

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                    const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The layer's own: Waker runs, on the thread that sets the event, each time
// the event is set, until it is replaced or removed (empty). Once this
// returns, the old waker is not running. It must not block. For a thread that
// waits in another loop (the class layer's) and must wake when the event is
// set. False for a handle that is no event.
bool SetEventWaker(HANDLE event, std::function<void()> waker);

void Sleep(DWORD milliseconds);

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalFree(HGLOBAL memory);  // returns nullptr on success

// The process's heap: the run-time library's allocator, the one heap there is.
HANDLE GetProcessHeap();
// Gives the pages of the heap's freed blocks back to the system. An
// allocator keeps what a program frees for its next requests, so after a
// large piece of work (a plot read and interpreted) the process would go on
// holding its peak. Returns the largest free block still committed: 0, as
// none is left whole; 0 with ERROR_INVALID_HANDLE for another handle.
std::size_t HeapCompact(HANDLE heap, DWORD flags);

// A critical section: recursive for its owning thread, like the system's.
struct CRITICAL_SECTION {
  void* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// For leak checks in tests: kernel handles open now, GlobalAlloc blocks not
// yet freed.
std::size_t LiveHandleCount();
std::size_t LiveGlobalBlockCount();
