// How long the window's plot view takes to draw the largest standard file of
// the benchmark corpus (tools/make-standard-corpus.py, its 2.9 MB CAD
// drawing) from its recording in a 1600 x 1200 view: the whole page, a view
// zoomed 8 times about the centre, and one pan step (what one arrow key
// redraws: the view's pixels moved and a 48-pixel strip drawn). Goals: 50,
// 50 and 16 ms: the goals are wall time ("Time"); the view draws in two
// bands on two threads, and "CPU" is what both threads spent. WholePage and
// ZoomedView draw the same area again (as a new plot or tint does), which
// the view splits where the drawings before balanced the threads; the
// Afresh ones draw a new area each time (a zoom), split at the middle row.
// The peak resident memory is the counter PeakRssMB, the recording's
// memory RecordingMB.
//
// ViewMemory (run first and once, before the others have used and freed
// memory) measures what the view holds: the growth of the resident memory
// from a shown window with an empty view to the same window after the file
// was read (and the freed memory given back, as the window does) and its
// view drawn whole, zoomed, panned and whole again. The bound is the
// recording plus two view-sized images (BoundMB); FileMB is the file's size
// (a recorded plot does not keep its bytes); ReadMB is the growth once the
// file is read, before the view draws.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/zoom_view.h"
#include "platform/win32/handles.h"
#include "plot/plot_view.h"

namespace {

namespace fs = std::filesystem;

// Where the corpus is written, once per run; removed at the end of the run.
const fs::path& CorpusFolder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("plotix-view-bench-" + std::to_string(::getpid()));
  return folder;
}

// The corpus's largest file.
const fs::path& LargestStandardFile() {
  static const fs::path largest = [] {
    const fs::path& folder = CorpusFolder();
    const std::string command = std::string("python3 ") + PLOTIX_STANDARD_CORPUS_SCRIPT + " " +
                                folder.string() + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    fs::path best;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (best.empty() || entry.file_size() > fs::file_size(best)) best = entry.path();
    }
    return best;
  }();
  return largest;
}

double PeakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The resident memory now.
double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

constexpr int kViewWidth = 1600, kViewHeight = 1200;

void ViewMemory(benchmark::State& state) {
  const fs::path& file = LargestStandardFile();
  std::unique_ptr<TStandardPlot> plot;
  auto* form = new TForm(Application);
  form->SetBounds(0, 0, kViewWidth + 100, kViewHeight + 100);
  auto* view = new TZoomView(form);
  view->SetBounds(0, 0, kViewWidth, kViewHeight);
  view->OnDrawArea = [&plot](TComponent*, TCanvas* canvas, const TViewArea& area) {
    if (plot) DrawPlotView(*plot, 0, canvas, area);
  };
  form->Show();
  Application->ProcessMessages();
  const double baseline = ResidentMB();
  for (auto _ : state) {
    plot = std::make_unique<TStandardPlot>(file.string(), TPlotFrame::Extents);
    HeapCompact(GetProcessHeap(), 0);  // as the window does once it has read a plot
    state.counters["ReadMB"] = ResidentMB() - baseline;
    view->Changed();
    view->Render();
    view->SetZoom(8);
    view->Render();
    for (int step = 0; step < 20; ++step) {
      view->ScrollBy(TZoomView::kArrowStep, 0);
      view->Render();
      view->ScrollBy(0, TZoomView::kArrowStep);
      view->Render();
    }
    view->ShowWhole();
    view->Render();
  }
  const double images = 2.0 * kViewWidth * kViewHeight * 4 / 1048576.0;
  const double recording = plot->RecordingBytes() / 1048576.0;
  state.counters["GrowthMB"] = ResidentMB() - baseline;
  state.counters["BoundMB"] = recording + images;
  state.counters["RecordingMB"] = recording;
  state.counters["FileMB"] = fs::file_size(file) / 1048576.0;
  delete form;
}
// Once a process: a second run would find the heap and the pixel memory
// that the first left, and show less than a view costs.
BENCHMARK(ViewMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// A shown window holding a 1600 x 1200 view of the file's first page.
struct ViewFixture {
  ViewFixture() : plot(LargestStandardFile().string(), TPlotFrame::Extents) {
    form = new TForm(Application);
    form->SetBounds(0, 0, 1700, 1300);
    view = new TZoomView(form);
    view->SetBounds(0, 0, 1600, 1200);
    view->OnDrawArea = [this](TComponent*, TCanvas* canvas, const TViewArea& area) {
      DrawPlotView(plot, 0, canvas, area);
    };
    form->Show();
    Application->ProcessMessages();
  }
  ~ViewFixture() { delete form; }
  TStandardPlot plot;
  TForm* form = nullptr;
  TZoomView* view = nullptr;
};

void Finish(benchmark::State& state, const ViewFixture& fixture) {
  state.counters["FileKB"] = fs::file_size(LargestStandardFile()) / 1024.0;
  state.counters["Recorded"] = fixture.plot.Recorded() ? 1 : 0;
  state.counters["PeakRssMB"] = PeakRssMB();
  state.counters["RecordingMB"] = fixture.plot.RecordingBytes() / 1048576.0;
}

void WholePage(benchmark::State& state) {
  ViewFixture fixture;
  for (auto _ : state) {
    fixture.view->Changed();
    fixture.view->Render();
  }
  Finish(state, fixture);
}
BENCHMARK(WholePage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void ZoomedView(benchmark::State& state) {
  ViewFixture fixture;
  fixture.view->SetZoom(8);
  for (auto _ : state) {
    fixture.view->Changed();
    fixture.view->Render();
  }
  Finish(state, fixture);
}
BENCHMARK(ZoomedView)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same views, each drawing a new area (the view's zoom moved by a hair
// and back), which the view splits at the middle row: WholePage and
// ZoomedView draw one area again and again, split where the drawings
// before balanced the two threads.
void DrawAfresh(benchmark::State& state, double zoom) {
  ViewFixture fixture;
  int turn = 0;
  for (auto _ : state) {
    // Below 1 the whole page keeps the viewport's size (no scroll bars).
    fixture.view->SetZoom(zoom * (turn++ % 2 == 0 ? 1 : 0.9999));
    fixture.view->Render();
  }
  Finish(state, fixture);
}
void WholePageAfresh(benchmark::State& state) { DrawAfresh(state, 1); }
BENCHMARK(WholePageAfresh)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
void ZoomedViewAfresh(benchmark::State& state) { DrawAfresh(state, 8); }
BENCHMARK(ZoomedViewAfresh)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Back and forth by one arrow key's step, so that every step pans.
void PanStep(benchmark::State& state) {
  ViewFixture fixture;
  fixture.view->SetZoom(8);
  fixture.view->Render();
  int direction = 1;
  for (auto _ : state) {
    fixture.view->ScrollBy(direction * TZoomView::kArrowStep, 0);
    fixture.view->Render();
    direction = -direction;
  }
  Finish(state, fixture);
}
BENCHMARK(PanStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(CorpusFolder(), ignored);
  return 0;
}
