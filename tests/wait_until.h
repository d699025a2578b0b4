// Test helper: waits, in 1 ms steps, until a condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Runs `step` (handling messages, say) until `done` holds or 5 s have
// passed; false on the time-out.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step = [] {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
