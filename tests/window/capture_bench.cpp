// What a capture costs on a real line (a pseudo-terminal linked as COM1):
// - EndMarkerToClosedFile: from the device's last byte (the end marker's
//   carriage return) to the capture file being closed, seen by inotify.
// - SilentWaitCpu: the process CPU time of the whole 33 s wait for a device
//   that never starts (run it by name; it is left out of the smoke run).
// - CaptureWaitCpu, ListeningIdleCpu: the share of a core the process takes
//   while a capture waits 10 s for a silent device, and while the window
//   listens 10 s to a silent one (cpu_pct).
// - ListeningMiB/0, /1: 1 MiB plot played at 921600 bit/s into a listening
//   window: every byte stored (stored_ok), and the time from the last byte
//   written to the plot being displayed (the iteration time). /0 is the
//   instrument's dialect, ended by its marker; /1 the standard dialect with
//   answers on (every byte goes through the reader and the interpreter),
//   ended by PG.
// - ListenAfterHeavyPlot: a small plot right after a heavy one, while the
//   heavy one is drawn: from its last byte to its file being stored.
// - ListenedHatchedPlot: listening's reader of a standard plot over a plot
//   of fine hatching, which it does not draw.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "comm/commx.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "window/main_form.h"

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

void WriteSettings(const PtyLine& line, const std::string& text) {
  std::ofstream(line.CaptureFolder().parent_path().parent_path() / "plotix-disp.ini") << text;
}

// Runs the application's loop for the given time.
void RunLoopFor(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

void CaptureWaitCpu(benchmark::State& state) {
  PtyLine line;
  WriteSettings(line, "[Line]\nFirstByteWait=10000\nSilence=10000\n");
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    Form1->Button2->Click();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["cpu_pct"] = 100 * (ProcessCpuSeconds() - cpuBefore) / wall;
    state.counters["wall_s"] = wall;
    state.SetIterationTime(wall);
  }
  delete Form1;
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(CaptureWaitCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void ListeningIdleCpu(benchmark::State& state) {
  PtyLine line;
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  Form1->StartListening();
  RunLoopFor(std::chrono::milliseconds(500));  // the threads have started
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    RunLoopFor(std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["cpu_pct"] = 100 * (ProcessCpuSeconds() - cpuBefore) / wall;
    state.SetIterationTime(wall);
  }
  Form1->StopListening();
  delete Form1;
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(ListeningIdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void ListeningMiB(benchmark::State& state) {
  const bool standard = state.range(0) == 1;
  PtyLine line;
  WriteSettings(line, standard ? "[Line]\nBitRate=921600\n[Display]\nDialect=standard\n"
                               : "[Line]\nBitRate=921600\n");
  std::string plot = standard ? "IN;SP1;PD;" : "IN;SP1;PU;";
  for (int i = 0; plot.size() < (1u << 20) - 16; ++i) {
    plot += "PA" + std::to_string(i % 3000) + "," + std::to_string((i * 7) % 2000) + ";";
  }
  plot += standard ? "PG;" : "SP\r";
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  Form1->StartListening();
  for (auto _ : state) {
    const int before = Form1->PlotsStored();
    std::atomic<bool> written{false};
    Clock::time_point lastByte{};
    // 10 bit times a byte, in slices of 1 ms.
    std::thread device([&] {
      constexpr double bytesPerSecond = 921600 / 10.0;
      const auto start = Clock::now();
      std::size_t sent = 0;
      while (sent < plot.size()) {
        const double due = std::chrono::duration<double>(Clock::now() - start).count() * bytesPerSecond;
        const std::size_t until = std::min(plot.size(), static_cast<std::size_t>(due) + 1);
        while (sent < until) {
          const ssize_t n = write(line.Master(), plot.data() + sent, until - sent);
          if (n > 0) sent += static_cast<std::size_t>(n);
          else std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      lastByte = Clock::now();
      written = true;
    });
    Clock::time_point shownAt{};
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (Form1->PlotsStored() > before) {
        shownAt = Clock::now();
        loop.quit();
      }
    });
    look.start();
    loop.exec();
    device.join();
    const fs::path stored =
        line.CaptureFolder() / Form1->LastPlotFile().substr(std::string("c:\\plotix\\").size());
    std::ifstream in(stored, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    state.counters["stored_ok"] = got == plot ? 1 : 0;
    state.SetIterationTime(std::chrono::duration<double>(shownAt - lastByte).count());
  }
  Form1->StopListening();
  delete Form1;
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(ListeningMiB)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A heavy standard plot (2 MB of short lines, ended by PG) and right after
// it, once its drawing has begun, a small one: the time from the small
// plot's last byte to its file being stored. The heavy plot's picture is
// drawn meanwhile; drawn_ms is the time from its last byte to its picture
// being shown.
void ListenAfterHeavyPlot(benchmark::State& state) {
  PtyLine line;
  WriteSettings(line, "[Line]\nSilence=5000\n[Display]\nDialect=standard\n");
  std::string heavy = "IN;SP1;PD;";
  for (int i = 0; heavy.size() < (2u << 20); ++i) {
    heavy += "PA" + std::to_string(i % 3000) + "," + std::to_string((i * 7) % 2000) + ";";
  }
  heavy += "PG;";
  const std::string small = "IN;SP1;PU0,0;PD100,100;PG;";
  Form1 = new TForm1(Application);
  Form1->DoCreate();
  Form1->StartListening();
  for (auto _ : state) {
    const int before = Form1->PlotsStored();
    std::atomic<bool> drawStarted{false};
    Form1->OnListenedDrawStart = [&] { drawStarted = true; };
    Clock::time_point heavyEnd{}, smallEnd{};
    std::thread device([&] {
      auto send = [&](const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
          const ssize_t n = write(line.Master(), bytes.data() + sent, bytes.size() - sent);
          if (n > 0) sent += static_cast<std::size_t>(n);
          else std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      };
      send(heavy);
      heavyEnd = Clock::now();
      while (!drawStarted) std::this_thread::sleep_for(std::chrono::microseconds(200));
      send(small);
      smallEnd = Clock::now();
    });
    Clock::time_point storedAt{}, shownAt{};
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (storedAt == Clock::time_point{} && Form1->PlotsStored() >= before + 2) {
        storedAt = Clock::now();
      }
      if (shownAt == Clock::time_point{} && Form1->DisplayedFile() != "" &&
          Form1->PlotsStored() >= before + 1) {
        shownAt = Clock::now();
      }
      if (storedAt != Clock::time_point{} && shownAt != Clock::time_point{}) loop.quit();
    });
    look.start();
    loop.exec();
    device.join();
    state.counters["drawn_ms"] = std::chrono::duration<double, std::milli>(shownAt - heavyEnd).count();
    state.SetIterationTime(std::chrono::duration<double>(storedAt - smallEnd).count());
  }
  Form1->StopListening();
  delete Form1;
  TThread::WaitForSelfFreeingThreads();
}
BENCHMARK(ListenAfterHeavyPlot)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A standard plot that hatches large areas at a fine spacing, taken byte by
// byte by listening's reader, which looks only for page ends and queries.
void ListenedHatchedPlot(benchmark::State& state) {
  std::string plot = "IN;SP1;";
  for (int i = 0; i < 100; ++i) plot += "PU0,0;FT3,2,45;RA10000,10000;";
  plot += "PG;";
  for (auto _ : state) {
    ListenedPlot listened(TDialect::Standard, false);
    std::vector<std::string> answers;
    for (const char c : plot) {
      benchmark::DoNotOptimize(listened.Take(static_cast<std::uint8_t>(c), answers));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plot.size()));
}
BENCHMARK(ListenedHatchedPlot)->Unit(benchmark::kMillisecond);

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
