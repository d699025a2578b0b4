// What a capture costs on a real line (a pseudo-terminal linked as COM1):
// - EndMarkerToClosedFile: from the device's last byte (the end marker's
//   carriage return) to the capture file being closed, seen by inotify.
// - SilentWaitCpu: the process CPU time of the whole 33 s wait for a device
//   that never starts (run it by name; it is left out of the smoke run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "comm/commx.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "viewer/main_form.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A prefix with the capture folder and a pseudo-terminal as COM1.
class PtyLine {
 public:
  PtyLine() {
    std::string pattern = (fs::temp_directory_path() / "plotix-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "drive_c" / "plotix");
    fs::create_directories(root_ / "dosdevices");
    setenv("PLOTIX_PREFIX", root_.c_str(), 1);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    fs::create_symlink(ptsname(master_), root_ / "dosdevices" / "com1");
  }
  ~PtyLine() {
    close(master_);
    unsetenv("PLOTIX_PREFIX");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  int Master() const { return master_; }
  fs::path CaptureFolder() const { return root_ / "drive_c" / "plotix"; }

 private:
  fs::path root_;
  int master_ = -1;
};

void EndMarkerToClosedFile(benchmark::State& state) {
  PtyLine line;
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  const int watch = inotify_init1(IN_NONBLOCK);
  inotify_add_watch(watch, line.CaptureFolder().c_str(), IN_CLOSE_WRITE);
  const std::string plot = "IN;SP1;PU;PA300,0;PD;PA3300,1500;SP\r";

  for (auto _ : state) {
    Clock::time_point lastByte{};
    std::atomic<bool> closed{false};
    Clock::time_point closedAt{};
    std::thread watcher([&] {
      char buffer[4096];
      while (!closed) {
        if (read(watch, buffer, sizeof buffer) > 0) {
          closedAt = Clock::now();
          closed = true;
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
      }
    });
    QTimer device;
    device.setInterval(1);
    bool sent = false;
    QObject::connect(&device, &QTimer::timeout, [&] {
      if (sent || Form1->CommX1->Handle() == INVALID_HANDLE_VALUE) return;
      sent = write(line.Master(), plot.data(), plot.size()) == static_cast<ssize_t>(plot.size());
      lastByte = Clock::now();
    });
    device.start();
    Form1->Button2->Click();
    device.stop();
    watcher.join();
    state.SetIterationTime(std::chrono::duration<double>(closedAt - lastByte).count());
  }
  close(watch);
  delete Form1;
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(EndMarkerToClosedFile)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void SilentWaitCpu(benchmark::State& state) {
  PtyLine line;
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    Form1->Button2->Click();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["cpu_s"] = ProcessCpuSeconds() - cpuBefore;
    state.counters["wall_s"] = wall;
    state.SetIterationTime(wall);
  }
  delete Form1;
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(SilentWaitCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // On main's stack, so that it goes before the program's static objects.
  QApplication app(argc, argv);
  Application->Initialize();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
