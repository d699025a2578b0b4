// Inside the win32 layer only: the table behind handle values, and the event
// object that overlapped I/O completes. Product code never includes this.
#pragma once

#include <memory>

#include "platform/win32/types.h"

namespace win32_internal {

// Anything a HANDLE can name. Close() runs once, when CloseHandle removes the
// object from the table; the object itself lives on while a caller still holds
// a shared_ptr to it (a thread inside a wait, a port's I/O worker).
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual void Close() {}
};

// Registers an object and returns its new handle value (never 0, never
// INVALID_HANDLE_VALUE, not reused soon after a close).
HANDLE InsertObject(std::shared_ptr<KernelObject> object);
// The object behind a handle, or nullptr for an unknown or closed handle.
std::shared_ptr<KernelObject> FindObject(HANDLE handle);
template <class T>
std::shared_ptr<T> FindObjectAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindObject(handle));
}

// An event as CreateEventA makes it. Exposed so that the serial ports can
// signal the event of an OVERLAPPED record.
class EventObject : public KernelObject {
 public:
  virtual void Set() = 0;
  virtual void Reset() = 0;
};
// Sets the event behind a handle, if it is one; false otherwise.
bool SignalEvent(HANDLE event);
bool ResetEventObject(HANDLE event);

}  // namespace win32_internal
