// How long a drawing takes: an 1800-command plot (the most a file can hold)
// onto the screen bitmap and onto a canvas that draws nothing (reading and
// parsing alone), and plotix-render converting a folder of plots in one
// process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tests/viewer/recording_canvas.h"
#include "viewer/hpgl_renderer.h"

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
