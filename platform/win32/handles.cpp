// The table behind kernel handle values, and CloseHandle.
#include <mutex>

#include "platform/win32/handle_space.h"
#include "platform/win32/handles.h"
#include "platform/win32/kernel_object.h"

namespace win32_internal {
namespace {

// Kernel handles are multiples of 4 from 4 on; windows use the values two
// above a multiple of 4 (messages.cpp), so the two never meet.
constexpr std::uint32_t kFirstHandle = 4;
constexpr std::uint32_t kHandleStride = 4;

struct HandleTable {
  std::mutex lock;
  HandleSpace<std::shared_ptr<KernelObject>> space{kFirstHandle, kHandleStride};
};

// Never destroyed: threads that outlive main's return may still close handles.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

HANDLE InsertObject(std::shared_ptr<KernelObject> object) {
  if (object == nullptr) return INVALID_HANDLE_VALUE;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.space.Insert(std::move(object));
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  std::shared_ptr<KernelObject>* entry = table.space.Find(handle);
  return entry == nullptr ? nullptr : *entry;
}

}  // namespace win32_internal

std::size_t LiveHandleCount() {
  using namespace win32_internal;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.space.Entries().size();
}

BOOL CloseHandle(HANDLE handle) {
  using namespace win32_internal;
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.space.Remove(handle, object)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Outside the lock: closing a port ends its I/O worker, which may itself
  // look up or close handles.
  object->Close();
  return TRUE;
}
