#include "platform/vcl/pixel_memory.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Smaller images come from the heap as Qt makes them: a window's bitmaps
// are that size, and their faults are few.
constexpr std::size_t kLargeBytes = std::size_t{2} << 20;
// Blocks kept for later bitmaps: enough for the pages a batch has in flight
// at a time, not so many that a program holds much that it no longer draws.
constexpr std::size_t kKeptBlocks = 4;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct Block {
  void* mapping;
  std::size_t mappedBytes;
  std::uint8_t* pixels;  // the mapping's first huge page boundary
  std::size_t capacity;  // whole huge pages from `pixels`
};

class BlockPool {
 public:
  // A block of at least `bytes`: the smallest kept one that holds them, or
  // a new one. nullptr when the system has no memory for it.
  Block* Take(std::size_t bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::size_t best = kept_.size();
      for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i]->capacity >= bytes &&
            (best == kept_.size() || kept_[i]->capacity < kept_[best]->capacity)) {
          best = i;
        }
      }
      if (best < kept_.size()) {
        Block* block = kept_[best];
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
        keptBytes_ -= block->capacity;
        return block;
      }
    }
    return Map(bytes);
  }

  // Keeps the block for a later bitmap, or gives it back to the system.
  void Give(Block* block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (kept_.size() < kKeptBlocks && keptBytes_ + block->capacity <= kKeptBytes) {
        kept_.push_back(block);
        keptBytes_ += block->capacity;
        return;
      }
    }
    ::munmap(block->mapping, block->mappedBytes);
    delete block;
  }

 private:
  static Block* Map(std::size_t bytes) {
    const std::size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t mappedBytes = capacity + kHugePage;  // room to start on a boundary
    void* mapping =
        ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(mapping) + kHugePage - 1) & ~(kHugePage - 1);
    auto* pixels = reinterpret_cast<std::uint8_t*>(start);
#ifdef MADV_HUGEPAGE
    // A request: where the system refuses it, the block has 4 KiB pages.
    ::madvise(pixels, capacity, MADV_HUGEPAGE);
#endif
    // The unused part of the mapping is never written, so it takes no memory.
    return new Block{mapping, mappedBytes, pixels, capacity};
  }

  std::mutex mutex_;
  std::vector<Block*> kept_;
  std::size_t keptBytes_ = 0;
};

// Never destroyed: an image may be released while the program exits.
BlockPool& Pool() {
  static BlockPool* const pool = new BlockPool;
  return *pool;
}

void ReleaseBlock(void* block) { Pool().Give(static_cast<Block*>(block)); }

}  // namespace

namespace vcl_qt {

QImage NewLargeImage(int width, int height, QImage::Format format) {
  if (width <= 0 || height <= 0) return QImage();
  const qsizetype bytesPerLine = qsizetype{width} * 4;
  const std::size_t bytes =
      static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height);
  if (bytes < kLargeBytes) return QImage(width, height, format);
  Block* block = Pool().Take(bytes);
  if (block == nullptr) return QImage();
  return QImage(block->pixels, width, height, bytesPerLine, format, ReleaseBlock, block);
}

}  // namespace vcl_qt
