// plotix-render: draws .HPG plot files without the window.
//
//   plotix-render [--printer] INPUT.HPG OUTPUT
//   plotix-render [--printer] --out-dir DIR INPUT...
//
// Without --printer a file is drawn as the display command draws it right
// after start-up (a fresh white 500 x 500 bitmap, the pen 2 colours from the
// start of their cycle) and written as PNG. With --printer it is drawn as the
// print command draws it, onto one page at 360 dots per inch, written as PDF,
// or as PNG when OUTPUT ends in ".png". With --out-dir every INPUT goes to
// DIR/<its base name>.png (or .pdf).
//
// A file that the renderer cannot draw to the end is reported on standard
// error with the renderer's message; what was drawn before the error is still
// written. Exit status: 0 all drawn, 1 some file failed, 2 usage.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sjis.h"
#include "tools/plotix-render-page.h"
#include "viewer/hpgl_renderer.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void PrintUsage() {
  std::cerr << "usage: plotix-render [--printer] INPUT.HPG OUTPUT\n"
               "       plotix-render [--printer] --out-dir DIR INPUT...\n";
}

struct Job {
  std::string Input;   // as given, UTF-8
  std::string Output;  // as given or made, UTF-8
};

bool EndsWithPng(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

// Draws one file and writes its picture. Reports both a drawing error and a
// failed write; true when neither happened.
bool Render(const Job& job, bool forPrinter) {
  // The system's strings, file names among them, are Shift-JIS.
  const AnsiString input = Utf8ToSjis(job.Input);
  const AnsiString output = Utf8ToSjis(job.Output);
  bool drawn = true;
  auto draw = [&](TCanvas* canvas, bool toScreen) {
    RestartPenCycle();  // as right after start-up, or as the print command does
    try {
      DrawHpgl(input, canvas, toScreen);
    } catch (const Exception& error) {
      std::cerr << "plotix-render: " << job.Input << ": " << SjisToUtf8(error.Message) << "\n";
      drawn = false;
    }
  };

  bool written = false;
  if (!forPrinter) {
    TBitmap bitmap;
    bitmap.SetWidth(kPlotSize);
    bitmap.SetHeight(kPlotSize);
    draw(bitmap.Canvas(), true);
    written = bitmap.SaveToPngFile(output);
  } else if (EndsWithPng(job.Output)) {
    written = RenderPageToPng(output, [&](TCanvas* canvas) { draw(canvas, false); });
  } else {
    written = RenderPageToPdf(output, [&](TCanvas* canvas) { draw(canvas, false); });
  }
  if (!written) std::cerr << "plotix-render: cannot write " << job.Output << "\n";
  return drawn && written;
}

}  // namespace

int main(int argc, char** argv) {
  bool forPrinter = false;
  std::string outDir;
  bool haveOutDir = false;
  std::vector<std::string> names;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      names.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--printer") {
      forPrinter = true;
    } else if (arg == "--out-dir") {
      if (i + 1 >= argc || haveOutDir) {
        PrintUsage();
        return ExitUsage;
      }
      outDir = argv[++i];
      haveOutDir = true;
    } else if (arg == "-h" || arg == "--help") {
      PrintUsage();
      return 0;
    } else {
      std::cerr << "plotix-render: unknown option " << arg << "\n";
      PrintUsage();
      return ExitUsage;
    }
  }

  std::vector<Job> jobs;
  if (haveOutDir) {
    if (names.empty() || outDir.empty()) {
      PrintUsage();
      return ExitUsage;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(outDir, error)) {
      std::cerr << "plotix-render: not a folder: " << outDir << "\n";
      return ExitUsage;
    }
    for (const std::string& input : names) {
      const std::string stem = std::filesystem::path(input).stem().string();
      const auto output = std::filesystem::path(outDir) / (stem + (forPrinter ? ".pdf" : ".png"));
      jobs.push_back({input, output.string()});
    }
  } else {
    if (names.size() != 2) {
      PrintUsage();
      return ExitUsage;
    }
    jobs.push_back({names[0], names[1]});
  }

  // Drawing needs the class layer's application; no display is needed.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();

  bool allDrawn = true;
  for (const Job& job : jobs) allDrawn = Render(job, forPrinter) && allDrawn;
  return allDrawn ? 0 : ExitFailed;
}
