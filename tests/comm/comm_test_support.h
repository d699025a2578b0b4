// Shared by the serial component's tests: a component on a fake device, a
// look inside it, message pumping, and the leak counts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/comm_hooks.h"
#include "comm/comm_threads.h"
#include "comm/commx.h"
#include "platform/win32/fake_comm.h"

// The component with its protected state in reach of the tests.
class ProbeCommX : public TCommX {
 public:
  using TCommX::TCommX;
  using TCustomCommX::FDCB;
  using TCustomCommX::FReadEvent;
  using TCustomCommX::FReceiveThread;
  using TCustomCommX::FTransLoopLeft;
  using TCustomCommX::FTransThread;
  using TCustomCommX::FWindowHandle;

  int PendingBytes();
  int PendingBlocks();
};

// What the component's events reported, in order.
struct CommEventRecord {
  enum Kind { Receive, Break, Error } kind;
  int value = 0;  // ReceiveSize or ErrorState
  TComponent* sender = nullptr;
};

// Handles the main thread's messages until `done` holds or `timeout` ends.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Handles the main thread's messages for a while.
void PumpFor(std::chrono::milliseconds duration);

// Counts that must come back to where they were once every port is closed
// and every thread has freed itself.
struct ResourceCounts {
  int threads = 0;
  std::size_t handles = 0;
  std::size_t blocks = 0;
  int descriptors = 0;
  static ResourceCounts Now();
};
int OpenDescriptorCount();

// Short hand-over pauses for the duration of a test: the behaviour is the
// same, the suite just does not sleep through a second per opened port.
class ShortPauses {
 public:
  ShortPauses(DWORD handOverMs = 5, DWORD threadEndMs = 5);
  ~ShortPauses();

 private:
  DWORD savedHandOverMs_;
  DWORD savedThreadEndMs_;
};

// A component on the fake device COM7 (and an empty prefix, so that no real
// port answers to a missing number).
class CommFixture : public ::testing::Test {
 protected:
  static constexpr int kPortNo = 7;

  void SetUp() override;
  void TearDown() override;

  // Hooks the three events into `events`.
  void RecordEvents();
  void OpenPort();

  std::unique_ptr<ShortPauses> pauses_;
  std::string prefixDir_;
  std::unique_ptr<FakeCommDevice> device_;
  std::unique_ptr<ProbeCommX> comm_;
  std::vector<CommEventRecord> events_;
};

std::string MakeTempDir(const std::string& stem);
