// libFuzzer target for the HP-GL renderer: any bytes as a plot file, drawn
// for the screen onto a recording canvas and onto a real bitmap, and for the
// printer onto the recording canvas. Only the renderer's own two errors may
// leave it; every drawing must close its file and keep the label column.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "tests/plot/recording_canvas.h"
#include "plot/hpgl_renderer.h"

namespace {

std::string PlotPath;

int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

void RemovePlot() {
  std::error_code ignored;
  std::filesystem::remove(PlotPath, ignored);
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "hpgl_renderer_fuzz: %s\n", what);
    std::abort();
  }
}

void Draw(TCanvas* canvas, bool toScreen) {
  try {
    DrawHpgl(PlotPath, canvas, toScreen);
  } catch (const EInOutError&) {
  } catch (const EConvertError&) {
  }
  Check(PenCycle >= 0, "colour counter below zero");
}

// Only around drawings that involve no Qt: fonts open files of their own.
void DrawAndCheckFileClosed(TCanvas* canvas, bool toScreen) {
  const int openBefore = OpenDescriptorCount();
  Draw(canvas, toScreen);
  Check(OpenDescriptorCount() == openBefore, "file left open");
}

// Labels go down one column from the first line of the mode, one step each.
void CheckLabelColumn(const RecordingCanvas& canvas, bool toScreen) {
  int expectedY = toScreen ? 300 : 1600;
  for (const DrawOp& op : canvas.Ops) {
    if (op.What != DrawOp::Text) continue;
    Check(op.To.X == (toScreen ? 30 : 200), "label outside its column");
    Check(op.To.Y == expectedY, "label out of its line");
    expectedY += toScreen ? 15 : 80;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PlotPath = (std::filesystem::temp_directory_path() /
              ("plotix-fuzz-" + std::to_string(::getpid()) + ".HPG"))
                 .string();
  std::atexit(RemovePlot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream plot(PlotPath, std::ios::binary | std::ios::trunc);
    plot.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The colour counter carries over between drawings, as on screen.
  for (const bool toScreen : {true, false}) {
    RecordingCanvas recording;
    DrawAndCheckFileClosed(&recording, toScreen);
    CheckLabelColumn(recording, toScreen);
  }
  static TBitmap* screen = [] {
    auto* bitmap = new TBitmap;
    bitmap->SetWidth(500);
    bitmap->SetHeight(500);
    return bitmap;
  }();
  Draw(screen->Canvas(), true);
  return 0;
}
