// How long a drawing takes: an 1800-command plot (the most a file can hold)
// onto the screen bitmap and onto a canvas that draws nothing (reading and
// parsing alone), plotix-render converting a folder of plots in one process,
// and inputs without measure: a label of many megabytes and a large file of
// filler, each beside plain reads of the same file as the peer (what reading
// the bytes costs at all). The peak resident memory of the process is the
// counter PeakRssMB; run a benchmark alone to see its own peak.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/plot/recording_canvas.h"
#include "plot/hpgl_renderer.h"

namespace {

// 1800 commands in blocks of ten: pens, pen up and down, two PA texts of
// ten pairs, a line type, a label.
std::string FullPlot() {
  std::string plot;
  int commands = 0;
  for (int block = 0; commands < MaxHpglCommands; ++block) {
    auto pairs = [&](int offset) {
      std::string text;
      for (int i = 0; i < 10; ++i) {
        text += (i ? "," : "") + std::to_string(300 + (block * 37 + i * 290 + offset) % 3000) + "," +
                std::to_string((block * 53 + i * 150 + offset) % 1500);
      }
      return text;
    };
    plot += "SP2;PU;PA" + pairs(0) + ";PD;PA" + pairs(11) + ";PA" + pairs(23) +
            ";LT" + std::string(block % 2 ? "1" : "") + ";SP1;PA" + pairs(5) +
            ";LBLINE " + std::to_string(block) + "\x03;";
    commands += 10;
  }
  return plot;
}

class PlotFile {
 public:
  PlotFile(const std::filesystem::path& folder, const std::string& name, const std::string& bytes)
      : Path(folder / name) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::filesystem::path Path;
};

std::filesystem::path BenchFolder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("plotix-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void DrawFullPlotOnScreenBitmap(benchmark::State& state) {
  const PlotFile plot(BenchFolder(), "full.HPG", FullPlot());
  TBitmap bitmap;
  bitmap.SetWidth(500);
  bitmap.SetHeight(500);
  for (auto _ : state) {
    PenCycle = 0;
    DrawHpgl(plot.Path.string(), bitmap.Canvas(), true);
  }
  state.SetItemsProcessed(state.iterations() * MaxHpglCommands);
}
BENCHMARK(DrawFullPlotOnScreenBitmap)->Unit(benchmark::kMillisecond);

void ReadFullPlotWithoutDrawing(benchmark::State& state) {
  const PlotFile plot(BenchFolder(), "full.HPG", FullPlot());
  RecordingCanvas canvas;
  for (auto _ : state) {
    canvas.Ops.clear();
    DrawHpgl(plot.Path.string(), &canvas, true);
    benchmark::DoNotOptimize(canvas.Ops.data());
  }
  state.SetItemsProcessed(state.iterations() * MaxHpglCommands);
}
BENCHMARK(ReadFullPlotWithoutDrawing)->Unit(benchmark::kMillisecond);

double PeakRssMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// "LB", `megabytes` MB of letters, ";": one label of that size.
const PlotFile& LongLabelPlot(std::int64_t megabytes) {
  static std::vector<std::unique_ptr<PlotFile>> plots;
  const std::string name = "label" + std::to_string(megabytes) + ".HPG";
  for (const auto& plot : plots) {
    if (plot->Path.filename() == name) return *plot;
  }
  // Written a megabyte at a time, so that the peak memory is the drawing's.
  plots.push_back(std::make_unique<PlotFile>(BenchFolder(), name, "LB"));
  std::string megabyte(1000000, ' ');
  for (std::size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = static_cast<char>('A' + i % 26);
  std::ofstream out(plots.back()->Path, std::ios::binary | std::ios::app);
  for (std::int64_t i = 0; i < megabytes; ++i) out << megabyte;
  out << ";";
  return *plots.back();
}

// A sparse file of `mebibytes` MiB of zero bytes, then one short plot: the
// filler costs reading but no disk space.
std::filesystem::path FillerPlot(std::int64_t mebibytes) {
  const auto path = BenchFolder() / ("filler" + std::to_string(mebibytes) + ".HPG");
  if (!std::filesystem::exists(path)) {
    const std::string plot = "PU;PA306,1000;PD;PA1200,1000;";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const off_t size = static_cast<off_t>(mebibytes) << 20;
    if (fd < 0 || ::ftruncate(fd, size) != 0 ||
        ::pwrite(fd, plot.data(), plot.size(), size) != static_cast<ssize_t>(plot.size())) {
      std::abort();
    }
    ::close(fd);
    // Read once, so that both the renderer and the peer find it cached.
    std::ifstream warm(path, std::ios::binary);
    std::vector<char> block(1 << 16);
    while (warm.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  return path;
}

// The peer: the file read in 64 KiB blocks and each byte looked at once.
void ReadPlainly(const std::filesystem::path& path, benchmark::State& state) {
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    unsigned sum = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
      for (ssize_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(buffer[i]);
    }
    ::close(fd);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void DrawLongLabelOnScreenBitmap(benchmark::State& state) {
  const PlotFile& plot = LongLabelPlot(state.range(0));
  TBitmap bitmap;
  bitmap.SetWidth(500);
  bitmap.SetHeight(500);
  for (auto _ : state) DrawHpgl(plot.Path.string(), bitmap.Canvas(), true);
  state.SetBytesProcessed(state.iterations() * state.range(0) * 1000000);
  state.counters["PeakRssMB"] = PeakRssMegabytes();
}
BENCHMARK(DrawLongLabelOnScreenBitmap)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void ReadLongLabelPlainly(benchmark::State& state) {
  ReadPlainly(LongLabelPlot(state.range(0)).Path, state);
}
BENCHMARK(ReadLongLabelPlainly)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void DrawAfterFiller(benchmark::State& state) {
  const auto path = FillerPlot(state.range(0));
  RecordingCanvas canvas;
  for (auto _ : state) {
    canvas.Ops.clear();
    DrawHpgl(path.string(), &canvas, true);
  }
  if (canvas.Ops.size() != 2) state.SkipWithError("the plot after the filler was not drawn");
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(DrawAfterFiller)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReadFillerPlainly(benchmark::State& state) { ReadPlainly(FillerPlot(state.range(0)), state); }
BENCHMARK(ReadFillerPlainly)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// One plotix-render process over a folder of plots (200 for the figures, 20
// for the smoke run): three in four are the samples, the rest full plots.
void RenderFolderInOneProcess(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const auto in = BenchFolder() / ("in" + std::to_string(files));
  const auto out = BenchFolder() / ("out" + std::to_string(files));
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(out);
  const std::string full = FullPlot();
  std::string command = std::string(PLOTIX_RENDER_PATH) + " --out-dir " + out.string();
  const char* samples[] = {"ANALYZER.HPG", "WAVEFORM.HPG", "SWEEP.HPG"};
  for (int i = 0; i < files; ++i) {
    const auto name = in / ("P" + std::to_string(1000 + i) + ".HPG");
    if (i % 4 == 3) {
      PlotFile(in, name.filename().string(), full);
    } else {
      std::filesystem::copy_file(std::filesystem::path(PLOTIX_EXAMPLES_DIR) / samples[i % 4], name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    command += " " + name.string();
  }
  command += " 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("plotix-render failed");
  }
  state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(RenderFolderInOneProcess)
    ->Arg(20)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(BenchFolder(), ignored);
  return 0;
}
