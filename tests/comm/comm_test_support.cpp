/*
 * Sets up and takes down what each serial test runs on: shortened pauses, a temporary prefix
 * directory, a fake device and the component that opens it. Worker threads hand their reports to
 * the main thread, so a test sees them only while messages are processed, and the pumping helpers
 * do that until a condition or a time limit is met. Reports then land in the fixture's event list.
 * Take-down follows dependency order, with the component gone before its device and the threads
 * gone before the pauses are restored.
 */
#include "comm_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"

namespace fs = std::filesystem;

int ProbeCommX::PendingBytes() { return FTransCounters.Snapshot().bytes; }

int ProbeCommX::PendingBlocks() { return FTransCounters.Snapshot().blocks; }

// The condition is tested after the messages and before the deadline, so even a zero timeout
// handles one round of messages and can succeed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Application->ProcessMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(1);
  }
}

void PumpFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  // The condition itself ends the wait at `end`; the doubled timeout, 40 ms for a 20 ms pump, is
  // only an upper limit.
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration * 2);
}

int OpenDescriptorCount() {
  int count = 0;
  // The iterator's own descriptor is counted too, which cancels out when two counts are compared.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

ResourceCounts ResourceCounts::Now() {
  ResourceCounts counts;
  counts.threads = TThread::LiveThreadCount();
  counts.handles = LiveHandleCount();
  counts.blocks = LiveGlobalBlockCount();
  counts.descriptors = OpenDescriptorCount();
  return counts;
}

ShortPauses::ShortPauses(DWORD handOverMs, DWORD threadEndMs)
    : savedHandOverMs_(comm_hooks::pauses.handOverMs.load()),
      savedThreadEndMs_(comm_hooks::pauses.threadEndMs.load()) {
  comm_hooks::pauses.handOverMs.store(handOverMs);
  comm_hooks::pauses.threadEndMs.store(threadEndMs);
}

ShortPauses::~ShortPauses() {
  comm_hooks::pauses.handOverMs.store(savedHandOverMs_);
  comm_hooks::pauses.threadEndMs.store(savedThreadEndMs_);
}

std::string MakeTempDir(const std::string& stem) {
  std::random_device random;
  for (;;) {
    fs::path dir = fs::temp_directory_path() / (stem + "-" + std::to_string(random()));
    // A directory that already exists gives false and a new number is drawn; other failures throw.
    if (fs::create_directory(dir)) return dir.string();
  }
}

void CommFixture::SetUp() {
  pauses_ = std::make_unique<ShortPauses>();
  prefixDir_ = MakeTempDir("plotix-comm-prefix");
  fs::create_directories(fs::path(prefixDir_) / "dosdevices");
  setenv("PLOTIX_PREFIX", prefixDir_.c_str(), 1);
  device_ = std::make_unique<FakeCommDevice>("COM" + std::to_string(kPortNo));
  comm_ = std::make_unique<ProbeCommX>(nullptr);
  comm_->SetPortNo(kPortNo);
}

void CommFixture::TearDown() {
  comm_.reset();
  device_.reset();
  // No thread may outlive the test.
  TThread::WaitForSelfFreeingThreads();
  // The fault switches are shared by the whole process, so one left on would break the next test's
  // threads.
  comm_hooks::faults.failTransThread = false;
  comm_hooks::faults.failReceiveThread = false;
  comm_hooks::faults.failTransEvents = false;
  comm_hooks::faults.failReceiveEvents = false;
  pauses_.reset();
  std::error_code ignored;
  fs::remove_all(prefixDir_, ignored);
}

void CommFixture::RecordEvents() {
  comm_->OnReceive() = [this](TComponent* sender, int size) {
    events_.push_back({CommEventRecord::Receive, size, sender});
  };
  comm_->OnBreak() = [this](TComponent* sender) {
    events_.push_back({CommEventRecord::Break, 0, sender});
  };
  comm_->OnError() = [this](TComponent* sender, int flags) {
    events_.push_back({CommEventRecord::Error, flags, sender});
  };
}

void CommFixture::OpenPort() {
  comm_->Open();
  ASSERT_NE(comm_->Handle(), INVALID_HANDLE_VALUE);
}
