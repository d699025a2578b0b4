// What a wide pen's polyline costs on a bitmap, per segment (items): an
// oscilloscope's persistence trace, sweeps of 1,000 samples of a sine with
// noise on the plotter's grid of units, drawn as plotix-render draws such a
// capture at its default size (1.6 pixels a unit, a pen of 2.15 pixels:
// segments of some 10 rows) and as the window's view shows it zoomed two
// times over (3.2 pixels a unit, a pen of 4.3 pixels, the middle of the
// trace on a view-sized bitmap: segments of some 20 rows). Counter: the rows a
// segment spans on average (RowsPerSegment).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/vcl/graphics.h"

namespace {

// `sweeps` sweeps of the trace, `unit` pixels a unit, the unit (x, y)
// drawn at (x unit - left, (800 - y) unit - top).
std::vector<TPointF> Sweeps(int sweeps, double unit, double left, double top) {
  std::vector<TPointF> points;
  std::uint32_t state = 12345;
  const auto random = [&] {  // -1..1
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / static_cast<double>(1u << 23) - 1;
  };
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    const double jitter = 3 * random();
    for (int x = 0; x <= 1000; ++x) {
      const double y = std::round(400 + 250 * std::sin((x + jitter) / 1000 * 31.4) + 6 * random());
      points.push_back({x * unit - left, (800 - y) * unit - top});
    }
  }
  return points;
}

void DrawTrace(benchmark::State& state, int width, int height, double penWidth,
               const std::vector<TPointF>& trace) {
  TBitmap bitmap;
  bitmap.SetWidth(width);
  bitmap.SetHeight(height);
  bitmap.Canvas()->Pen()->FineWidth = penWidth;
  for (auto _ : state) {
    bitmap.Canvas()->PolylineF(trace);
    benchmark::ClobberMemory();
  }
  double rows = 0;
  for (std::size_t i = 1; i < trace.size(); ++i)
    rows += std::abs(trace[i].Y - trace[i - 1].Y) + penWidth;
  state.counters["RowsPerSegment"] = rows / static_cast<double>(trace.size() - 1);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trace.size() - 1));
}

void ScopeTrace(benchmark::State& state) {
  DrawTrace(state, 1600, 1280, 2.15, Sweeps(20, 1.6, 0, 0));
}
BENCHMARK(ScopeTrace)->Unit(benchmark::kMillisecond);

void ZoomedScopeTrace(benchmark::State& state) {
  DrawTrace(state, 1200, 900, 4.3, Sweeps(40, 3.2, 1000, 830));
}
BENCHMARK(ZoomedScopeTrace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
