// Events and WaitForSingleObject.
//
// An event is a flag under a mutex with a condition variable. A wait holds a
// shared_ptr to the event, so CloseHandle during the wait cannot free it; the
// close marks it closed and wakes every waiter, which then fails.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/win32/handles.h"
#include "platform/win32/kernel_object.h"

namespace win32_internal {
namespace {

class Event final : public EventObject {
 public:
  Event(bool manualReset, bool initialState) : FManualReset(manualReset), FSignalled(initialState) {}

  void Set() override {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FSignalled = true;
    }
    // An auto-reset event releases one waiter, but every waiter must see a
    // close, so a set wakes all and the first to look takes the signal.
    FChanged.notify_all();
    std::lock_guard<std::mutex> guard(FWakerLock);
    if (FWaker) FWaker();
  }

  void SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> guard(FWakerLock);
    FWaker = std::move(waker);
  }

  void Reset() override {
    std::lock_guard<std::mutex> guard(FLock);
    FSignalled = false;
  }

  void Close() override {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FClosed = true;
    }
    FChanged.notify_all();
  }

  DWORD Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> guard(FLock);
    auto ready = [this] { return FSignalled || FClosed; };
    if (milliseconds == INFINITE) {
      FChanged.wait(guard, ready);
    } else {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      if (!FChanged.wait_until(guard, deadline, ready)) return WAIT_TIMEOUT;
    }
    if (FClosed) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (!FManualReset) FSignalled = false;
    return WAIT_OBJECT_0;
  }

 private:
  const bool FManualReset;
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FSignalled;
  bool FClosed = false;
  // Apart from FLock: a waker never runs inside a waiter's lock.
  std::mutex FWakerLock;
  std::function<void()> FWaker;
};

}  // namespace

bool SignalEvent(HANDLE event) {
  auto object = FindObjectAs<EventObject>(event);
  if (object == nullptr) return false;
  object->Set();
  return true;
}

bool ResetEventObject(HANDLE event) {
  auto object = FindObjectAs<EventObject>(event);
  if (object == nullptr) return false;
  object->Reset();
  return true;
}

}  // namespace win32_internal

HANDLE CreateEventA(SECURITY_ATTRIBUTES* /*attributes*/, BOOL manualReset, BOOL initialState,
                    const char* name) {
  // Named events would be shared between processes; nothing here needs them.
  if (name != nullptr && name[0] != '\0') {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return win32_internal::InsertObject(
      std::make_shared<win32_internal::Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  if (!win32_internal::SignalEvent(event)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  if (!win32_internal::ResetEventObject(event)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

bool SetEventWaker(HANDLE handle, std::function<void()> waker) {
  auto event = win32_internal::FindObjectAs<win32_internal::Event>(handle);
  if (event == nullptr) return false;
  event->SetWaker(std::move(waker));
  return true;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto event = win32_internal::FindObjectAs<win32_internal::Event>(handle);
  if (event == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return event->Wait(milliseconds);
}
