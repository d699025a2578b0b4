// What a picture of standard HP-GL costs where a small file asks for much
// drawing: 500 hatched rectangles (cross-hatched 2 units apart at 33
// degrees: some 175,000 lines) and the fill of a 65,000-point polygon that
// crosses itself at every edge, once and with FP repeated, as PNG, SVG and
// PDF. Counters: the bytes of the picture (PictureKB) and the peak resident
// memory of the run so far (PeakRssMB).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plot/plot_export.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path f =
        fs::temp_directory_path() / ("plotix-picture-bench-" + std::to_string(::getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

std::string Write(const std::string& name, const std::string& bytes) {
  const fs::path path = Folder() / name;
  if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// 25 x 20 rectangles of 350 units at a 400-unit pitch.
std::string HatchedAreas() {
  std::string file = "IN;SP1;FT4,2,33;";
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 25; ++i)
      file += "PA" + std::to_string(i * 400) + "," + std::to_string(j * 400) + ";RA" +
              std::to_string(i * 400 + 350) + "," + std::to_string(j * 400 + 350) + ";";
  return Write("hatched.plt", file);
}

// 65,000 points zig-zagging between the page's sides at ever other heights,
// so that every edge crosses thousands of others.
std::string CrossingPolygon(int fills) {
  std::string file = "IN;SP1;PA0,0;PM0;PD";
  for (int k = 0; k < 65000; ++k) {
    if (k > 0) file += ",";
    file += std::to_string((k * 37) % 10000) + "," + std::to_string((k * 7919) % 7000);
  }
  file += ";PU;PM2;";
  for (int i = 0; i < fills; ++i) file += "FP;";
  return Write("crossing-" + std::to_string(fills) + ".plt", file);
}

double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void Picture(benchmark::State& state, const std::string& file) {
  const auto format = static_cast<TPictureFormat>(state.range(0));
  TPictureOptions options;
  options.Dialect = TDialect::Standard;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::int32_t penCycle = 0;
    const TPlotPicture picture = MakePicture(file, format, options, penCycle);
    if (picture.Files.empty()) state.SkipWithError("no picture");
    bytes = picture.Files.empty() ? 0 : picture.Files[0].size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel(format == TPictureFormat::Png   ? "png"
                 : format == TPictureFormat::Svg ? "svg"
                                                 : "pdf");
  state.counters["PictureKB"] = static_cast<double>(bytes) / 1024;
  state.counters["PeakRssMB"] = PeakRssMB();
}

void BM_HatchedAreas(benchmark::State& state) { Picture(state, HatchedAreas()); }
void BM_CrossingPolygonFilledOnce(benchmark::State& state) { Picture(state, CrossingPolygon(1)); }
void BM_CrossingPolygonFilledFiveTimes(benchmark::State& state) {
  Picture(state, CrossingPolygon(5));
}

// 0: PNG, 1: SVG, 2: PDF.
BENCHMARK(BM_HatchedAreas)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingPolygonFilledOnce)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingPolygonFilledFiveTimes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Folder());
  return 0;
}
