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
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plotix_version.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "tools/plotix-render-page.h"
#include "viewer/hpgl_renderer.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr const char* kUsage = R"(usage: plotix-render [--printer] INPUT.HPG OUTPUT
       plotix-render [--printer] --out-dir DIR INPUT...

Draws HP-GL plot files (.HPG) as PLOTIX Disp shows or prints them, without
the window.

Without --printer a file is drawn as the display command draws it: a white
500 x 500 picture, written as PNG. With --printer it is drawn as the print
command draws it, onto one page at 360 dots per inch, written as PDF, or as
PNG when OUTPUT ends in .png.

  --printer        draw the printed page instead of the screen picture
  --out-dir DIR    draw every INPUT into DIR, named after its base name
  --help           show this text and exit
  --version        show the version and exit

A file that cannot be drawn to the end is reported on standard error; what
was drawn before the error is still written.

Exit status: 0 when every file was drawn and written, 1 when some file
failed, 2 on a usage error.
)";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  bool forPrinter = false;
  std::string outDir;
  bool haveOutDir = false;
  std::vector<std::string> names;  // INPUT... [OUTPUT], as given
};

struct Job {
  std::string Input;   // as given
  std::string Output;  // as given or made
};

bool EndsWithPng(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png";
}

// Draws one file and writes its picture. Reports both a drawing error and a
// failed write; true when neither happened.
bool Render(const Job& job, bool forPrinter) {
  // The system's strings are UTF-8 and file names pass as the bytes they are.
  const AnsiString& input = job.Input;
  const AnsiString& output = job.Output;
  bool drawn = true;
  auto draw = [&](TCanvas* canvas, bool toScreen) {
    RestartPenCycle();  // as right after start-up, or as the print command does
    try {
      DrawHpgl(input, canvas, toScreen);
    } catch (const Exception& error) {
      std::cerr << "plotix-render: " << job.Input << ": " << error.Message << "\n";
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

// Reads the command line; nullopt after --help or --version, which print
// their text and end the program with 0.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      o.names.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--printer") {
      o.forPrinter = true;
    } else if (arg == "--out-dir") {
      if (i + 1 >= argc) throw UsageError("--out-dir needs a folder");
      if (o.haveOutDir) throw UsageError("--out-dir given twice");
      o.outDir = argv[++i];
      o.haveOutDir = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return std::nullopt;
    } else if (arg == "--version") {
      std::cout << "plotix-render " << PlotixVersion << "\n";
      return std::nullopt;
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  if (o.haveOutDir) {
    if (o.outDir.empty()) throw UsageError("--out-dir needs a folder");
    if (o.names.empty()) throw UsageError("no input file");
  } else if (o.names.size() != 2) {
    throw UsageError("want one INPUT and one OUTPUT, or --out-dir DIR and INPUT...");
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    std::optional<Options> parsed = ParseOptions(argc, argv);
    if (!parsed) return 0;
    options = std::move(*parsed);
  } catch (const UsageError& error) {
    std::cerr << "plotix-render: " << error.what()
              << "\nusage: plotix-render [--printer] INPUT.HPG OUTPUT\n"
                 "       plotix-render [--printer] --out-dir DIR INPUT...\n"
                 "(plotix-render --help lists the options)\n";
    return ExitUsage;
  }

  std::vector<Job> jobs;
  if (options.haveOutDir) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.outDir, error)) {
      std::cerr << "plotix-render: not a folder: " << options.outDir << "\n";
      return ExitUsage;
    }
    for (const std::string& input : options.names) {
      const std::string stem = std::filesystem::path(input).stem().string();
      const auto output = std::filesystem::path(options.outDir) /
                          (stem + (options.forPrinter ? ".pdf" : ".png"));
      jobs.push_back({input, output.string()});
    }
  } else {
    jobs.push_back({options.names[0], options.names[1]});
  }

  // Drawing needs the class layer's application; no display is needed.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();

  bool allDrawn = true;
  for (const Job& job : jobs) allDrawn = Render(job, options.forPrinter) && allDrawn;
  return allDrawn ? 0 : ExitFailed;
}
