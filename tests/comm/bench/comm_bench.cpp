// Serial component figures: ReadByte throughput with bytes waiting on a
// pseudo-terminal, Write throughput into the transmit queue, and the process
// CPU time that a ReadByte waiting out its receive time-out costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "comm/commx.h"
#include "platform/vcl/thread.h"
#include "platform/win32/fake_comm.h"
#include "platform/win32/prefix.h"

namespace {

namespace fs = std::filesystem;

// A private prefix whose COM5 is the slave of a fresh pseudo-terminal.
class PtyPort {
 public:
  PtyPort() {
    std::random_device random;
    // The random number in the folder's name keeps runs that overlap, or that left a folder
    // behind, apart.
    FPrefix = fs::temp_directory_path() / ("plotix-comm-bench-" + std::to_string(random()));
    fs::create_directories(FPrefix / "dosdevices");
    // PLOTIX_PREFIX must be set before prefix::ComLinkPath is asked below, so that the COM5 link
    // lands in this private folder.
    setenv("PLOTIX_PREFIX", FPrefix.c_str(), 1);
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    fs::create_symlink(ptsname(FMaster), prefix::ComLinkPath(5));
  }
  ~PtyPort() {
    if (FMaster >= 0) close(FMaster);
    // With an error_code, remove_all reports a failure instead of throwing out of the destructor.
    // It removes the COM5 link itself, not the terminal that the link names.
    std::error_code ignored;
    fs::remove_all(FPrefix, ignored);
  }
  bool Ready() const { return FMaster >= 0; }
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    // One write may take only part of the bytes; the loop goes on from the first byte not yet
    // taken.
    while (done < bytes.size()) {
      const ssize_t n = write(FMaster, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void Drain() {
    char buffer[4096];
    pollfd p{FMaster, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && read(FMaster, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  fs::path FPrefix;
  int FMaster = -1;
};

void BM_ReadByteFromPty(benchmark::State& state) {
  // Declared before the component, so the terminal and its prefix outlive it.
  PtyPort pty;
  if (!pty.Ready()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  TCommX comm(nullptr);
  comm.SetPortNo(5);
  comm.SetFlowCtrl(cfcNone);
  // The queue must hold a whole batch, since the loop below reads nothing until InQueCount has
  // reached it: 1024 bytes against 16384.
  comm.SetBufLenReceive(16384);
  comm.Open();
  const int batch = static_cast<int>(state.range(0));
  const std::string bytes(static_cast<std::size_t>(batch), 'R');
  for (auto _ : state) {
    // Sending and waiting stay off the clock; only the ReadByte calls are timed, 1024 of them in
    // an iteration for Arg(1024).
    state.PauseTiming();
    pty.Send(bytes);
    // Let the bytes reach the port's queue: they wait there, as in a capture.
    while (comm.InQueCount() < batch) Sleep(1);
    state.ResumeTiming();
    for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(comm.ReadByte());
  }
  state.SetBytesProcessed(state.iterations() * batch);
  comm.Close();
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(BM_ReadByteFromPty)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_WriteIntoQueue(benchmark::State& state) {
  FakeCommDevice device("COM9");
  TCommX comm(nullptr);
  comm.SetPortNo(9);
  comm.SetFlowCtrl(cfcNone);
  comm.Open();
  const std::string block(static_cast<std::size_t>(state.range(0)), 'W');
  for (auto _ : state) {
    if (!comm.Write(block.data(), static_cast<int>(block.size()))) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      state.SkipWithError("Write refused");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  comm.Close();
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(BM_WriteIntoQueue)->Arg(64)->Arg(2048)->Arg(16384)->Unit(benchmark::kMicrosecond);

// CPU seconds used so far by all threads of the process together. Only differences between two
// calls matter: 2 s and 500000000 ns give 2.5.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One ReadByte on a silent line waits out TimeOutReceive, polling every 1 ms.
// The process's CPU time over that wait, the component's threads included.
void BM_ReadByteTimeOutCpu(benchmark::State& state) {
  FakeCommDevice device("COM10");
  TCommX comm(nullptr);
  comm.SetPortNo(10);
  comm.SetFlowCtrl(cfcNone);
  comm.SetTimeOutReceive(static_cast<int>(state.range(0)));
  comm.Open();
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    // The CPU clock is read first and last, so its span encloses the span of the wall clock.
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(comm.ReadByte());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    cpu += ProcessCpuSeconds() - cpuStart;
  }
  const double n = static_cast<double>(state.iterations());
  // Seconds become milliseconds per wait: 0.03 s of CPU in one wait of 3 s gives 30 ms, and 1 for
  // cpu_percent below. Several busy threads can take that percentage above 100.
  state.counters["cpu_ms_per_wait"] = cpu / n * 1e3;
  state.counters["wall_ms_per_wait"] = wall / n * 1e3;
  state.counters["cpu_percent"] = wall > 0 ? cpu / wall * 100 : 0;
  comm.Close();
  TThread::WaitForSelfFreeingThreads();
}
// One iteration is enough, as a single wait already lasts about 3 s.
BENCHMARK(BM_ReadByteTimeOutCpu)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
