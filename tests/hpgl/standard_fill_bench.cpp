// What fills cost in the standard dialect, reader and interpreter included,
// up to a sink that counts what an output would draw:
// - 50 rectangles cross-hatched one plotter unit apart (FT4,1,33), onto an
//   output of 1600 pixels across the A4 page (resolution 1 pixel), against
//   the same file onto an output that shows every line (resolution 0: what
//   every output got before it could tell its resolution);
// - FP repeated on a 65,000-point polygon: the time per FP, and what the
//   first FP costs alone (Fills = 1) to compare it with.
// Counters: Lines and Fills sent to the output per run.
#include <benchmark/benchmark.h>

#include <string>

#include "hpgl/fit.h"
#include "hpgl/sink.h"
#include "hpgl/standard_interpreter.h"
#include "hpgl/standard_reader.h"

namespace {

class CountingSink : public hpgl::Sink {
 public:
  explicit CountingSink(double resolution) : resolution_(resolution) {}
  double lines = 0, fills = 0;
  void SetPenColor(hpgl::Color) override {}
  void SetPenWidth(double) override {}
  void SetDash(const hpgl::Dash&) override {}
  void MoveTo(hpgl::Point) override {}
  void LineTo(hpgl::Point) override { ++lines; }
  void Polyline(std::span<const hpgl::Point> points) override { lines += points.size(); }
  void FillPolygon(std::span<const std::vector<hpgl::Point>>, hpgl::FillRule) override { ++fills; }
  void Text(hpgl::Point, const std::string&, const hpgl::TextStyle&) override {}
  double Resolution() const override { return resolution_; }

 private:
  double resolution_;
};

void Run(const std::string& file, hpgl::Sink& sink) {
  hpgl::standard::Interpreter interpreter(sink);
  hpgl::standard::Reader reader([&](const hpgl::standard::Command& c) { interpreter.Execute(c); });
  reader.Feed({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  reader.Finish();
  interpreter.Finish();
}

std::string HatchedRectangles() {
  std::string file = "IN;SP1;FT4,1,33;";
  for (int i = 0; i < 50; ++i) {
    const int x = i % 10 * 1000, y = i / 10 * 1400;
    file += "PA" + std::to_string(x) + "," + std::to_string(y) + ";RA" + std::to_string(x + 900) +
            "," + std::to_string(y + 1300) + ";";
  }
  return file;
}

// Arg: the output's resolution in pixels (0: every line shows).
void BM_HatchedRectangles(benchmark::State& state) {
  const std::string file = HatchedRectangles();
  CountingSink pixels(static_cast<double>(state.range(0)));
  for (auto _ : state) {
    pixels.lines = pixels.fills = 0;
    // 1600 pixels across the page's 11040 units, as plotix-render's PNG.
    hpgl::TransformSink page(pixels, hpgl::Placement{1600.0 / 11040, 0, 1200});
    Run(file, page);
  }
  state.counters["Lines"] = pixels.lines;
  state.counters["Fills"] = pixels.fills;
  state.counters["FileBytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_HatchedRectangles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Arg: the number of FP instructions after the polygon.
void BM_RepeatedFill(benchmark::State& state) {
  std::string file = "IN;SP1;PA0,0;PM0;PD";
  for (int i = 0; i < 65000; ++i)
    file += (i ? "," : "") + std::to_string(i % 10000) + "," + (i % 2 ? "7000" : "0");
  file += ";PM2;";
  for (int i = 0; i < state.range(0); ++i) file += "FP;";
  CountingSink output(1);
  for (auto _ : state) {
    output.fills = 0;
    Run(file, output);
  }
  state.counters["Fills"] = output.fills;
}
BENCHMARK(BM_RepeatedFill)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
