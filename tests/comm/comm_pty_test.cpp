// The component on a real pseudo-terminal, and many open/close cycles.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "comm_test_support.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "platform/win32/handles.h"
#include "platform/win32/prefix.h"

namespace {

namespace fs = std::filesystem;

// The master end of a pseudo-terminal; the slave is what COMn links to.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    const char* name = ptsname(FMaster);
    // ptsname returns a pointer into storage that a later call may overwrite, so the name is
    // copied.
    if (name != nullptr) FSlavePath = name;
  }
  ~PseudoTerminal() {
    if (FMaster >= 0) close(FMaster);
  }
  // The path is filled only after every step of the constructor has succeeded, so a master that
  // opened but could not be unlocked still counts as not ready.
  bool Ready() const { return FMaster >= 0 && !FSlavePath.empty(); }
  const std::string& SlavePath() const { return FSlavePath; }

  void Send(const std::string& bytes) {
    // A failed ASSERT here marks the test as failed but returns only from Send; the test's body
    // goes on.
    ASSERT_EQ(write(FMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the slave side wrote, until `size` bytes have come or a second passed.
  std::string Take(std::size_t size) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
      pollfd p{FMaster, POLLIN, 0};
      // After up to 20 ms without data the application's messages are handled, so that work
      // waiting in the test's own thread can go on while Take waits.
      if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) {
        Application->ProcessMessages();
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(FMaster, buffer, sizeof buffer);
      if (n <= 0) break;
      // The result can be shorter than asked, after the deadline or a failed read, or longer,
      // since a read takes whatever is there up to 4096 bytes. Callers therefore compare the whole
      // string.
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int FMaster = -1;
  std::string FSlavePath;
};

class CommXOnPty : public CommFixture {
 protected:
  static constexpr int kPtyPortNo = 5;

  void SetUp() override {
    CommFixture::SetUp();
    // The skip leaves SetUp before the link is made, and the test's body does not run. CommXCycles
    // inherits this, so its FakeDevice case is skipped too.
    if (!pty_.Ready()) GTEST_SKIP() << "no pseudo-terminal available here";
    fs::create_symlink(pty_.SlavePath(), prefix::ComLinkPath(kPtyPortNo));
  }

  PseudoTerminal pty_;
};

TEST_F(CommXOnPty, MovesBytesBothWays) {
  comm_->SetPortNo(kPtyPortNo);
  comm_->SetBitRate(38400);
  comm_->SetFlowCtrl(cfcNone);
  OpenPort();
  RecordEvents();

  const std::string out = "IN;SP1;PA100,200;\r\n";
  ASSERT_TRUE(comm_->Write(out.data(), static_cast<int>(out.size())));
  EXPECT_EQ(pty_.Take(out.size()), out);

  // 0xFF is data like any other byte.
  const std::string in = std::string("PU;\xFF\x00SP\r", 8);
  // The string was built with its length, 8, because it holds a zero byte at which a plain literal
  // would end.
  pty_.Send(in);
  ASSERT_TRUE(PumpUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(events_[0].kind, CommEventRecord::Receive);
  std::string got;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // ReadByte gives -1 when nothing comes, and data as 0 or more, so 0xFF must arrive as 255 to
    // pass the check below.
    const int byte = comm_->ReadByte();
    ASSERT_GE(byte, 0) << "byte " << i;
    got.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(got, in);
  comm_->Close();
}

TEST_F(CommXOnPty, ReadTimesOutOnASilentLine) {
  comm_->SetPortNo(kPtyPortNo);
  comm_->SetTimeOutReceive(50);
  comm_->SetFlowCtrl(cfcNone);
  OpenPort();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(comm_->ReadByte(), -1);
  // Only a lower bound is checked, 5 ms under the 50 ms set above; a busy machine may make the
  // wait longer without failing the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

// ---- Many cycles ----------------------------------------------------------------

struct CycleCase {
  const char* name;
  int cycles;
  bool onPty;
};
void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class CommXCycles : public CommXOnPty, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CommXCycles, LeaveNoThreadHandleDescriptorOrBlock) {
  const CycleCase c = GetParam();
  ShortPauses quick(0, 0);
  comm_->SetPortNo(c.onPty ? kPtyPortNo : kPortNo);
  comm_->SetFlowCtrl(cfcNone);
  // Warm up once: the first opening creates lasting per-process state.
  comm_->Open();
  comm_->Close();
  // Threads that are still ending would be counted as resources in use, so both counts are taken
  // only after this wait.
  TThread::WaitForSelfFreeingThreads();
  const ResourceCounts before = ResourceCounts::Now();

  const std::string data = "PD;";
  for (int i = 0; i < c.cycles; ++i) {
    comm_->Open();
    ASSERT_TRUE(comm_->Write(data.data(), 3)) << "cycle " << i;
    comm_->Close();
  }
  TThread::WaitForSelfFreeingThreads();
  const ResourceCounts after = ResourceCounts::Now();
  // Zero is asked for as well as equality, so a thread left over from the warm-up cannot hide in
  // both counts.
  EXPECT_EQ(after.threads, 0);
  EXPECT_EQ(after.threads, before.threads);
  EXPECT_EQ(after.handles, before.handles);
  EXPECT_EQ(after.descriptors, before.descriptors);
  // Because the counts must match exactly, even one block kept over all the cycles fails; one kept
  // in each would show as 1000 more on the fake device.
  EXPECT_EQ(after.blocks, before.blocks);
}

// The last argument names each case by its name field, so a failure reads as FakeDevice or
// PseudoTerminal instead of an index.
INSTANTIATE_TEST_SUITE_P(Soak, CommXCycles,
                         ::testing::Values(CycleCase{"FakeDevice", 1000, false},
                                           CycleCase{"PseudoTerminal", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
