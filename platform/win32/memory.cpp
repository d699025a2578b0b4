// GlobalAlloc and GlobalFree, fixed blocks only; the process heap's
// compaction.
//
// Live blocks are kept in a set, so freeing a block twice, or something that
// never came from GlobalAlloc, fails with ERROR_INVALID_HANDLE instead of
// corrupting the heap.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/win32/handles.h"

namespace {

struct LiveBlocks {
  std::mutex lock;
  std::unordered_set<void*> blocks;
};

LiveBlocks& Blocks() {
  static LiveBlocks* blocks = new LiveBlocks;  // outlives threads still freeing at exit
  return *blocks;
}

// Away from every kernel handle's value (see handle_space.h) and from
// INVALID_HANDLE_VALUE.
constexpr HANDLE kProcessHeap = 0xFFFFFFFDu;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  // Movable blocks would need GlobalLock; nothing here uses them.
  if (flags != GMEM_FIXED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Beyond any real request; also keeps the sanitizers' allocators from
  // aborting on an absurd size instead of failing it.
  if (bytes > static_cast<std::size_t>(PTRDIFF_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A zero-byte block is still a distinct, freeable block.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LiveBlocks& live = Blocks();
  std::lock_guard<std::mutex> guard(live.lock);
  live.blocks.insert(block);
  return block;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (memory == nullptr) return nullptr;
  {
    LiveBlocks& live = Blocks();
    std::lock_guard<std::mutex> guard(live.lock);
    if (live.blocks.erase(memory) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return memory;
    }
  }
  std::free(memory);
  return nullptr;
}

std::size_t LiveGlobalBlockCount() {
  LiveBlocks& live = Blocks();
  std::lock_guard<std::mutex> guard(live.lock);
  return live.blocks.size();
}

HANDLE GetProcessHeap() { return kProcessHeap; }

std::size_t HeapCompact(HANDLE heap, DWORD /*flags*/) {
  if (heap != kProcessHeap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Every arena's free pages, not only the top of the main one.
  ::malloc_trim(0);
  SetLastError(ERROR_SUCCESS);
  return 0;
}
