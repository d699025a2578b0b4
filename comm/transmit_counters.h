// What the transmit queue holds: the blocks that Write has queued and the
// transmit thread has not finished yet (written, failed or freed unwritten),
// and their bytes. Write adds a block, the thread counts it off, Open and a
// purge that outlives the thread clear both, and Write and PurgeTrans look at
// a snapshot, or WriteWithin waits for a block to be counted off. The
// counters own their lock; every member may be called from any thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TransmitCounters {
 public:
  struct Counts {
    int bytes = 0;
    int blocks = 0;
  };

  // A block of `bytes` is queued.
  void Add(int bytes) {
    std::lock_guard lock(mutex_);
    counts_.bytes += bytes;
    counts_.blocks += 1;
  }
  // A block of `bytes` is finished; neither count goes below 0.
  void CountOff(int bytes) {
    std::lock_guard lock(mutex_);
    counts_.bytes = std::max(0, counts_.bytes - bytes);
    if (counts_.blocks != 0) counts_.blocks -= 1;
    fewer_.notify_all();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    counts_ = Counts{};
    fewer_.notify_all();
  }
  Counts Snapshot() const {
    std::lock_guard lock(mutex_);
    return counts_;
  }
  // Waits until fewer than `blocks` are queued or `longest` has passed:
  // whether fewer are queued.
  bool WaitForFewerBlocks(int blocks, std::chrono::milliseconds longest) {
    std::unique_lock lock(mutex_);
    return fewer_.wait_for(lock, longest, [&] { return counts_.blocks < blocks; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable fewer_;
  Counts counts_;
};
