// plotix-render: draws .HPG plot files without the window.
//
//   plotix-render [options] INPUT.HPG OUTPUT
//   plotix-render [options] --out-dir DIR INPUT...
//
// Without --printer a file is drawn as the display command draws it right
// after start-up (a fresh white 500 x 500 bitmap, the pen 2 colours from the
// start of their cycle); with --printer as the print command draws it, onto
// one page at 360 dots per inch. The output's extension chooses the file:
// .png, .pdf or .svg (the PNG of a printed page is the page at 360 dots per
// inch). With --dialect standard (or auto, for a file that shows it) a file
// of standard HP-GL is drawn page by page as plot/plot_export.h says. See
// kDescription and kEpilogue for the rest.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vcl/command_line.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/printers.h"
#include "platform/vcl/shell_quote.h"
#include "platform/vcl/vector_picture.h"
#include "platform/win32/prefix.h"
#include "plotix_version.h"
#include "tools/plotix-render-batch.h"
#include "tools/plotix-render-files.h"
#include "tools/plotix-render-page.h"
#include "tools/runtime_folder.h"
#include "plot/hpgl_renderer.h"
#include "plot/plot_export.h"
#include "plot/plot_file.h"
#include "plot/plot_print.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kPagePixelsPerInch = 360;

// The files read and interpreted ahead while the application starts, in
// bytes of input: their recordings take 5 to 8 times that.
constexpr std::uintmax_t kReadAheadBytes = std::uintmax_t{8} << 20;

// A message names at most this many files (pages written, pages that could
// not be) and counts the rest: a file of a thousand pages gives a few lines.
constexpr std::size_t kNamesListed = 10;

constexpr const char* kSynopsis =
    "usage: plotix-render [options] INPUT.HPG OUTPUT\n"
    "       plotix-render [options] --out-dir DIR INPUT...\n";

constexpr const char* kDescription =
    R"(Draws HP-GL plot files (.HPG) as PLOTIX Disp shows or prints them, without
the window.

Without --printer a file is drawn as the display command draws it: a white
500 x 500 picture. With --printer it is drawn as the print command draws it,
onto one page at 360 dots per inch. The output's extension chooses the file
format: .png, .pdf or .svg; any other extension is refused. A name without
an extension gets the --format, PNG by default (PDF with --printer). OUTPUT
- writes to standard output.

Files are read in the instrument's own dialect unless --dialect says
otherwise; without --dialect, a file that plainly is standard HP-GL brings
one note a run on standard error that --dialect auto draws it so. A file of standard HP-GL (--dialect standard, or auto when the
file shows it) is drawn page by page: as PNG each page fitted into a picture
of --size pixels (by default 1600 on its longer side); as SVG and PDF at its
real size, 0.025 mm per plotter unit, with labels as text that can be
searched. The drawing's extents are fitted, or with --page the plotter's
P1/P2 page. A PDF holds every page; PNG and SVG write the second page and
later ones beside OUTPUT as NAME-2.png, NAME-3.png, ..., each reported, or
as NAME-page-2.png, ... where such a name is another file of the batch.
Standard output takes one picture: of a file of several pages, PNG and SVG
write the first page there and report the others as not written. With
--printer each page is printed on a page of its own, fitted to it and
turned to landscape when it is wider than tall.

A file gets at most 1000 pages: of a file of more, the first 1000 are drawn
and the file is reported as failed. Of the later pages written, ten are
named and the rest counted. An SVG or PDF page larger than 200 inches
(14,400 pt, 5.08 m) on a side, which PDF and SVG viewers do not open, is
drawn scaled down to fit, and a note gives the page and its scale.

--size and --page act on standard HP-GL (--dialect standard or auto), and
--size on PNG pictures of the screen only; elsewhere they are refused as
usage errors. A PNG costs 4 bytes a pixel while it is drawn, per file drawn
at once (--jobs): the largest, --size 16384x16384, holds 1 GiB and peaks at
about 1.3 GB.)";

constexpr const char* kEpilogue =
    R"(A picture is written to a temporary file beside its name and renamed into
place when complete, so a failed write leaves any earlier file as it was; the
file keeps its mode, and a symbolic link is followed to the file it names. A
device or a FIFO named as OUTPUT is written straight into. An
input that cannot be read gives no picture. A file that cannot be drawn to
the end is reported on standard error, and what was drawn before the error is
still written. Messages come in the order of the inputs. On a terminal a
progress line on standard error counts the files done.

Exit status: 0 when every file was drawn and written, 1 when some file
failed, 2 on a usage error (then nothing is written).
)";

enum class Format { Png, Pdf, Svg };

// Notes on a file drawn in the instrument's dialect while it plainly is
// standard HP-GL; each follows the file's name.
constexpr char kLooksStandard[] =
    " looks like standard HP-GL, as other instruments and plotting programs write it; "
    "--dialect auto draws such files in the standard dialect\n";
constexpr char kMayBeStandard[] = " may be standard HP-GL: --dialect standard draws it so";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  bool forPrinter = false;
  TPictureOptions picture;  // dialect, frame, size
  bool dialectGiven = false;
  std::optional<std::string> outDir;
  std::optional<Format> format;
  int jobs = 0;  // 0: the number of cores
  bool quiet = false;
  std::vector<std::string> names;  // INPUT... [OUTPUT], as given
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<Format> FormatNamed(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "png") return Format::Png;
  if (lower == "pdf") return Format::Pdf;
  if (lower == "svg") return Format::Svg;
  return std::nullopt;
}

const char* ExtensionOf(Format format) {
  switch (format) {
    case Format::Pdf: return ".pdf";
    case Format::Svg: return ".svg";
    default: return ".png";
  }
}

int ParseJobs(const std::string& text) {
  std::size_t used = 0;
  int jobs = 0;
  try {
    jobs = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || jobs < 1 || jobs > 1024) {
    throw UsageError("--jobs wants a number from 1 to 1024, got '" + text + "'");
  }
  return jobs;
}

// "W" or "WxH", each 1 to kMaxPngSide.
void ParseSize(const std::string& text, TPictureOptions& picture) {
  const std::size_t cross = text.find_first_of("xX");
  const auto side = [&](const std::string& part) {
    std::size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(part, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (part.empty() || used != part.size() || !std::isdigit(static_cast<unsigned char>(part[0])) ||
        value < 1 || value > kMaxPngSide) {
      throw UsageError("--size wants W or WxH in pixels, each from 1 to " +
                       std::to_string(kMaxPngSide) + ", got '" + text + "'");
    }
    return value;
  };
  picture.Width = side(text.substr(0, cross));
  picture.Height = cross == std::string::npos ? 0 : side(text.substr(cross + 1));
}

// The command line's options and names, checked.
void DeclareOptions(TCommandLine& commandLine) {
  commandLine.AddUsage("[options] --out-dir DIR INPUT...");
  commandLine.AddOption("printer", "draw the printed pages instead of the screen picture");
  commandLine.AddOption(
      "out-dir",
      "draw every INPUT into DIR, named after its base name; two inputs with one base "
      "name get distinct names, which are reported",
      "DIR");
  commandLine.AcceptLineBreaks("out-dir");
  commandLine.AddOption(
      "format",
      "png, pdf or svg: the format of names without an extension and of the files in "
      "--out-dir",
      "FORMAT");
  commandLine.AddOption(
      "dialect",
      "plotix (the instrument's seven commands; the default), standard (HP-GL as plotters "
      "speak it) or auto (standard when the file shows it)",
      "DIALECT");
  commandLine.AddOption(
      "page", "standard HP-GL: fit the plotter's P1/P2 page instead of the drawing's extents");
  commandLine.AddOption(
      "size",
      "standard HP-GL as PNG: the picture's size in pixels, W or WxH, each at most 16384 "
      "(default: 1600 on the longer side, the other from the page's aspect)",
      "SIZE");
  commandLine.AddOption("jobs", "work on N files at a time (default: the number of cores)", "N",
                        "j");
  commandLine.AddOption("quiet", "no progress line on standard error", "", "q");
  commandLine.AddArgument("INPUT.HPG", "a plot file; with --out-dir, any number of them",
                          "INPUT.HPG");
  commandLine.AddArgument("OUTPUT", "the picture's file; - for standard output", "OUTPUT");
  commandLine.SetEpilogue(kEpilogue);
}

Options ReadOptions(const TCommandLine& commandLine) {
  Options o;
  o.forPrinter = commandLine.IsSet("printer");
  if (commandLine.IsSet("out-dir")) {
    if (commandLine.Values("out-dir").size() > 1) throw UsageError("--out-dir given twice");
    o.outDir = commandLine.Value("out-dir");
    if (o.outDir->empty()) throw UsageError("--out-dir needs a folder");
  }
  if (commandLine.IsSet("format")) {
    const std::string name = commandLine.Value("format");
    o.format = FormatNamed(name);
    if (!o.format) throw UsageError("unknown format '" + name + "' (png, pdf or svg)");
  }
  if (commandLine.IsSet("dialect")) {
    const std::string name = commandLine.Value("dialect");
    const std::optional<TDialect> dialect = DialectNamed(Lower(name));
    if (!dialect) throw UsageError("unknown dialect '" + name + "' (plotix, standard or auto)");
    o.picture.Dialect = *dialect;
    o.dialectGiven = true;
  }
  if (commandLine.IsSet("page")) o.picture.Frame = TPlotFrame::Page;
  if (commandLine.IsSet("size")) ParseSize(commandLine.Value("size"), o.picture);
  if (commandLine.IsSet("jobs")) o.jobs = ParseJobs(commandLine.Value("jobs"));
  o.quiet = commandLine.IsSet("quiet");
  o.names = commandLine.Arguments();
  if (o.outDir) {
    if (o.names.empty()) throw UsageError("no input file");
  } else if (o.names.size() != 2) {
    throw UsageError("want one INPUT and one OUTPUT, or --out-dir DIR and INPUT...");
  }
  return o;
}

// ------------------------------------------------------------------ plan --

struct Job {
  std::string Input;   // as given
  std::string Output;  // as given or made; "-" for standard output
  Format Kind = Format::Png;
  std::string Note;  // said before the job's own messages (a changed name)
  // Later pages of a standard file: PageStem + 2, 3, ... + the output's
  // extension; PageNote says why, when that is not OUTPUT's own name + "-".
  std::string PageStem;
  std::string PageNote;
};

// The format an output name asks for; a usage error for an unknown extension.
Format FormatFor(const std::string& output, const Options& o) {
  const Format fallback = o.format.value_or(o.forPrinter ? Format::Pdf : Format::Png);
  if (output == "-") return fallback;
  const std::string extension = fs::path(output).extension().string();
  if (extension.empty()) return fallback;
  const std::optional<Format> format = FormatNamed(extension.substr(1));
  if (!format) {
    throw UsageError("cannot tell the format of " + ShellQuoted(output) +
                     " from its extension (.png, .pdf or .svg)");
  }
  return *format;
}

// The name a path is known by, to compare outputs with inputs and each other.
std::string Identity(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path).lexically_normal().string() : canonical.string();
}

// The names paths are known by, each worked out once: planning asks for an
// output's name several times, and each time asks the file system about
// every folder on its way.
class Identities {
 public:
  const std::string& Of(const std::string& path) {
    const auto [at, added] = known_.try_emplace(path);
    if (added) at->second = Identity(path);
    return at->second;
  }

 private:
  std::map<std::string, std::string> known_;
};

// The device and inode of an existing file: two names of one file share them.
std::optional<std::pair<dev_t, ino_t>> FileId(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::make_pair(status.st_dev, status.st_ino);
}

// A file name's stem and extension, split at the extension's dot.
std::pair<std::string, std::string> StemAndExtension(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  return {path.substr(0, path.size() - extension.size()), extension};
}

// The later pages of a standard file are written beside its output as
// NAME-2.EXT, NAME-3.EXT, ... A name of that form can be another output of
// the batch or an input (a.plt of two pages beside an input a-2.plt): such
// a job's pages are named NAME-page-2.EXT, ... instead (NAME-page2-2.EXT
// when that is taken too), decided here for every job, so that the names
// do not depend on which pages a worker has written first. Two jobs never
// share a family of page names: their NAMEs differ.
void NameLaterPages(std::vector<Job>& jobs, const std::set<std::string>& inputs,
                    Identities& identities) {
  // Every name a page must not take, and the families "NAME-|EXT" that one
  // of them belongs to (a page number from 2 on), with the name's owner.
  std::map<std::string, std::string> taken;
  for (const std::string& input : inputs) taken.emplace(input, ShellQuoted(input) + " is an input");
  for (const Job& job : jobs) {
    if (job.Output == "-") continue;
    taken.emplace(identities.Of(job.Output),
                  ShellQuoted(job.Output) + " is the picture of " + ShellQuoted(job.Input));
  }
  std::map<std::string, std::string> blocked;
  for (const auto& [name, owner] : taken) {
    const auto [stem, extension] = StemAndExtension(name);
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash + 1 == stem.size()) continue;
    const std::string number = stem.substr(dash + 1);
    const bool pageNumber = number[0] >= '2' || (number[0] == '1' && number.size() > 1);
    if (!pageNumber || number.find_first_not_of("0123456789") != std::string::npos) continue;
    blocked.emplace(stem.substr(0, dash + 1) + "|" + extension, owner);
  }
  // The families the jobs have by their own names come first.
  std::set<std::string> used;
  for (const Job& job : jobs) {
    const auto [stem, extension] = StemAndExtension(identities.Of(job.Output));
    used.insert(stem + "-|" + extension);
  }
  for (Job& job : jobs) {
    const auto [stem, extension] = StemAndExtension(job.Output);
    job.PageStem = stem + "-";
    if (job.Output == "-") continue;
    const auto [identity, identityExtension] = StemAndExtension(identities.Of(job.Output));
    const auto clash = blocked.find(identity + "-|" + identityExtension);
    if (clash == blocked.end()) continue;
    for (int n = 1;; ++n) {
      const std::string suffix = "-page" + (n > 1 ? std::to_string(n) : "") + "-";
      const std::string key = identity + suffix + "|" + identityExtension;
      if (blocked.count(key) > 0 || !used.insert(key).second) continue;
      job.PageStem = stem + suffix;
      break;
    }
    job.PageNote = clash->second;
  }
}

// An option that would change nothing is refused, so that nobody trusts it:
// --size and --page act on standard HP-GL only, and --size on its PNG
// pictures only (the jobs of a batch share one format).
void RefuseIdleOptions(const Options& o, Format format) {
  const bool plotix = o.picture.Dialect == TDialect::Plotix;
  const bool sized = o.picture.Width > 0;
  if (plotix && (sized || o.picture.Frame == TPlotFrame::Page)) {
    throw UsageError(std::string(sized ? "--size" : "--page") +
                     " acts on standard HP-GL only; the instrument's dialect (the default) "
                     "draws its fixed 500 x 500 plot: add --dialect standard or auto");
  }
  if (sized && o.forPrinter) {
    throw UsageError(
        "--size acts on the screen's PNG pictures only; a printed page is drawn at "
        "360 dots per inch on the printer's paper");
  }
  if (sized && format != Format::Png) {
    throw UsageError(std::string("--size acts on PNG pictures only; ") +
                     (format == Format::Svg ? "an SVG" : "a PDF") +
                     " keeps the plot's real size, 0.025 mm per plotter unit");
  }
}

std::vector<Job> PlanJobs(const Options& o) {
  std::vector<Job> jobs;
  Identities identities;
  if (!o.outDir) {
    jobs.push_back(
        {o.names[0], o.names[1], Format::Png, "", "", ""});  // the format once the name is safe
  } else {
    std::error_code error;
    const fs::file_status status = fs::status(*o.outDir, error);
    if (status.type() == fs::file_type::not_found) {
      throw UsageError("the folder " + ShellQuoted(*o.outDir) + " does not exist");
    }
    if (!fs::is_directory(status)) throw UsageError("not a folder: " + ShellQuoted(*o.outDir));
    const Format format = o.format.value_or(o.forPrinter ? Format::Pdf : Format::Png);
    std::set<std::string> taken;
    for (const std::string& input : o.names) {
      const std::string stem = fs::path(input).stem().string();
      std::string output = (fs::path(*o.outDir) / (stem + ExtensionOf(format))).string();
      std::string note;
      if (!taken.insert(identities.Of(output)).second) {
        const std::string first = output;
        for (int n = 2; !taken.insert(identities.Of(output)).second; ++n) {
          output = (fs::path(*o.outDir) / (stem + "-" + std::to_string(n) + ExtensionOf(format))).string();
        }
        note = ShellQuoted(input) + ": written as " + ShellQuoted(output) + ", since " +
               ShellQuoted(first) + " is an earlier input's picture";
      }
      jobs.push_back({input, output, format, note, "", ""});
    }
  }
  // An output must never replace a plot it is drawn from.
  std::set<std::string> inputs;
  std::set<std::pair<dev_t, ino_t>> inputFiles;
  for (const Job& job : jobs) {
    const std::string input = prefix::NativePath(job.Input);  // as the renderer opens it
    inputs.insert(identities.Of(input));
    if (const auto id = FileId(input)) inputFiles.insert(*id);
  }
  for (const Job& job : jobs) {
    if (job.Output == "-") continue;
    const auto id = FileId(job.Output);
    if (inputs.count(identities.Of(job.Output)) > 0 || (id && inputFiles.count(*id) > 0)) {
      throw UsageError("the output " + ShellQuoted(job.Output) + " is one of the inputs");
    }
  }
  if (!o.outDir) jobs[0].Kind = FormatFor(jobs[0].Output, o);
  RefuseIdleOptions(o, jobs[0].Kind);
  NameLaterPages(jobs, inputs, identities);
  return jobs;
}

// ------------------------------------------------------------------ work --

// What a job has made so far, and how it went.
struct Result {
  bool Draw = false;                // the picture is still to be drawn (on a worker)
  TVectorPictureSize PageSize;      // printed pages drawn as SVG: the printer's page upright,
  TVectorPictureSize LandscapeSize;     // and turned
  std::string Bytes;                    // a finished file, or the printed pages' PDF
  std::vector<std::string> LaterPages;  // standard HP-GL as PNG or SVG: pages 2, 3, ...
  std::size_t PrintedPages = 0;         // the pages of the PDF in Bytes
  bool RasterisePage = false;           // Bytes is a PDF whose pages become PNGs
  bool Write = true;                // false: the input could not be read
  bool Ok = true;
  std::string Messages;
  bool LooksStandard = false;  // drawn in the instrument's dialect, but plainly standard HP-GL
  std::optional<TPlotSource> Source;  // the file read ahead, for a picture of the screen
};

// Each file is drawn with a pen cycle of its own, from the start of the cycle
// as right after start-up (or as the print command sets it), so files can be
// drawn on any thread and in any order with the same result.
class Renderer {
 public:
  Renderer(std::vector<Job> jobs, bool forPrinter, const TPictureOptions& picture,
           bool dialectGiven)
      : jobs_(std::move(jobs)),
        forPrinter_(forPrinter),
        picture_(picture),
        dialectGiven_(dialectGiven),
        results_(jobs_.size()) {}

  // How much work job i is, to start the heaviest first: the size of its
  // input, which drawing and reading grow with (0 for a name that is no
  // file; it gives no picture).
  std::uintmax_t Weight(std::size_t i) const {
    struct stat status {};
    const std::string input = prefix::NativePath(jobs_[i].Input);  // as the renderer opens it
    if (::stat(input.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return static_cast<std::uintmax_t>(status.st_size);
  }

  // On a worker thread, maybe before the application is up: reads and
  // interprets the file of a picture of the screen (nothing for printed
  // pages, which the main thread prints).
  void Read(std::size_t i) {
    if (forPrinter_) return;
    results_[i].Source = ReadPlotSource(AnsiString(jobs_[i].Input), picture_);
  }

  // On the main thread, in the order of work: what needs the application's
  // one printer. Everything else waits for Finish.
  void Prepare(std::size_t i) {
    const Job& job = jobs_[i];
    Result& result = results_[i];
    std::string reason;
    if (!CanRead(job.Input, reason)) {
      Fail(result, reason);
      result.Write = false;
      return;
    }
    if (!forPrinter_) {
      result.Draw = true;
    } else if (job.Kind == Format::Svg) {
      // The paper as the printer has it, and turned: a standard page takes
      // the way that fits it, as printed.
      TPrinter* printer = Printer();
      const TPrinterOrientation before = printer->Orientation();
      result.PageSize = {printer->PageWidth(), printer->PageHeight(), kPagePixelsPerInch};
      printer->SetOrientation(before == poLandscape ? poPortrait : poLandscape);
      result.LandscapeSize = {printer->PageWidth(), printer->PageHeight(), kPagePixelsPerInch};
      printer->SetOrientation(before);
      if (before == poLandscape) std::swap(result.PageSize, result.LandscapeSize);
      result.Draw = true;
    } else {
      Print(job, result);
      result.RasterisePage = job.Kind == Format::Png;
    }
  }

  // On a worker thread: draws job i's picture if it is still to be drawn,
  // encodes it and writes it.
  void Finish(std::size_t i) {
    const Job& job = jobs_[i];
    Result& result = results_[i];
    if (!result.Write) {
      std::string().swap(result.Bytes);  // a page that failed to print
      result.Source.reset();
      return;
    }
    std::string error;
    bool made = true;
    if (result.Draw && !forPrinter_) {
      // As the display command draws it; each file from the start of the pen cycle.
      std::int32_t penCycle = 0;
      if (!result.Source) result.Source = ReadPlotSource(AnsiString(job.Input), picture_);
      TPlotPicture picture =
          MakePicture(*result.Source, PictureFormat(job.Kind), picture_, penCycle);
      result.Source.reset();
      result.LooksStandard = picture.LooksStandard;
      if (!picture.DrawError.empty()) {
        std::string message = job.Input + ": " + picture.DrawError;
        if (picture.CutShort && picture.LooksStandard) {
          message += "\nplotix-render: " + job.Input + kMayBeStandard;
        }
        Fail(result, message);
      }
      if (picture.PagesInFile > kMaxPlotPages) FailPagesLeftOut(job, result, picture.PagesInFile);
      if (!picture.ScaledPages.empty()) NoteScaledPages(job, result, picture.ScaledPages);
      if (picture.Failure == TPlotPicture::CannotDraw) {
        Fail(result, "cannot draw " + job.Input + " as " + ExtensionOf(job.Kind));
        return;
      }
      if (picture.Failure == TPlotPicture::CannotEncode) {
        made = false;
        error = "the picture cannot be encoded";
      }
      if (picture.Files.empty()) {
        result.Write = false;  // nothing could be read
        return;
      }
      result.Bytes.swap(picture.Files[0]);
      result.LaterPages.assign(std::make_move_iterator(picture.Files.begin() + 1),
                               std::make_move_iterator(picture.Files.end()));
    } else if (result.Draw) {
      if (!DrawPrintedPagesAsSvg(job, result)) {
        Fail(result, "cannot draw " + job.Input + " as " + ExtensionOf(job.Kind));
        return;
      }
      if (!result.Write) return;  // nothing could be read
    } else if (result.RasterisePage) {
      std::vector<std::string> pngs(result.PrintedPages);
      for (std::size_t page = 0; page < pngs.size() && made; ++page) {
        made = RasterisePdfPage(result.Bytes, page + 1, pngs[page], error);
      }
      result.Bytes.swap(pngs[0]);
      result.LaterPages.assign(std::make_move_iterator(pngs.begin() + 1),
                               std::make_move_iterator(pngs.end()));
    }
    const bool written =
        made && (job.Output == "-" ? WriteStandardOutput(result.Bytes, error)
                                   : WriteFileWhole(job.Output, result.Bytes, error));
    if (!written) Fail(result, "cannot write " + job.Output + ": " + error);
    result.Bytes.clear();
    result.Bytes.shrink_to_fit();
    if (written) WriteLaterPages(job, result);
  }

  // On the main thread, in input order; true when job i went well. The
  // job's names are quoted as the shell would where they need it (a line
  // break in a name would otherwise look like two messages).
  bool Report(std::size_t i, std::string& messages) {
    std::string own;
    if (!jobs_[i].Note.empty()) own += "plotix-render: " + jobs_[i].Note + "\n";
    own += results_[i].Messages;
    // Once a run: the way to draw standard files, which are drawn in the
    // instrument's dialect unless --dialect says otherwise.
    if (results_[i].LooksStandard && !dialectGiven_ && !notedStandard_) {
      own += "plotix-render: " + jobs_[i].Input + kLooksStandard;
      notedStandard_ = true;
    }
    for (const std::string& name : {jobs_[i].Input, jobs_[i].Output}) {
      const std::string quoted = ShellQuoted(name);
      if (quoted == name) continue;
      for (std::size_t at = own.find(name); at != std::string::npos;
           at = own.find(name, at + quoted.size())) {
        own.replace(at, name.size(), quoted);
      }
    }
    messages += own;
    return results_[i].Ok;
  }

 private:
  static void Fail(Result& result, const std::string& message) {
    result.Ok = false;
    result.Messages += "plotix-render: " + message + "\n";
  }

  // A file of more pages than are drawn fails: its pictures are not all of it.
  static void FailPagesLeftOut(const Job& job, Result& result, std::size_t pagesInFile) {
    Fail(result, job.Input + ": the file has " + std::to_string(pagesInFile) +
                     " pages; only the first " + std::to_string(kMaxPlotPages) +
                     " are drawn, the most a file gets");
  }

  // SVG and PDF pages too large for viewers are drawn smaller than real
  // size: told, and no failure, since the whole drawing is there.
  static void NoteScaledPages(const Job& job, Result& result,
                              const std::vector<TPlotPicture::TScaledPage>& pages) {
    std::string which;
    for (std::size_t i = 0; i < pages.size() && i < kNamesListed; ++i) {
      which += (i == 0 ? "" : ", ") + std::to_string(pages[i].Page + 1) +
               " (1:" + ScaleDenominator(pages[i].Scale) + ")";
    }
    if (pages.size() > kNamesListed) {
      which += " and " + std::to_string(pages.size() - kNamesListed) + " more";
    }
    result.Messages += "plotix-render: " + job.Input + ": " +
                       (pages.size() == 1 ? "page " : "pages ") + which +
                       " drawn smaller than real size, to fit the 200 inches (14,400 pt, 5.08 m) "
                       "a side that PDF and SVG viewers open\n";
  }

  static std::string ScaleDenominator(double scale) {
    const double denominator = 1 / scale;
    char text[32];
    std::snprintf(text, sizeof text, denominator < 100 ? "%.3g" : "%.0f", denominator);
    return text;
  }

  static TPictureFormat PictureFormat(Format format) {
    switch (format) {
      case Format::Svg: return TPictureFormat::Svg;
      case Format::Pdf: return TPictureFormat::Pdf;
      default: return TPictureFormat::Png;
    }
  }

  // Pages 2, 3, ... of a standard file beside the output, each reported.
  // Standard output takes one picture: the first page; the rest are not
  // written, and the message says how to have them.
  static void WriteLaterPages(const Job& job, Result& result) {
    if (result.LaterPages.empty()) return;
    if (job.Output == "-") {
      const std::string last = std::to_string(result.LaterPages.size() + 1);
      const std::string extension = ExtensionOf(job.Kind);
      Fail(result, job.Input + ": " +
                       (last == "2" ? "page 2 was" : "pages 2 to " + last + " were") +
                       " not written: standard output takes one picture, the first page; name "
                       "an OUTPUT file to have the later pages beside it (NAME-2" +
                       extension + ", ...), or write a PDF, which holds every page");
      result.LaterPages.clear();
      return;
    }
    // Each page is named up to kNamesListed of them; the rest are counted.
    const std::string extension = fs::path(job.Output).extension().string();
    const auto nameOf = [&](std::size_t i) {
      return job.PageStem + std::to_string(i + 2) + extension;
    };
    std::size_t written = 0, failed = 0;
    for (std::size_t i = 0; i < result.LaterPages.size(); ++i) {
      const std::string name = nameOf(i);
      std::string error;
      const bool ok = WriteFileWhole(name, result.LaterPages[i], error);
      std::string().swap(result.LaterPages[i]);
      if (ok && ++written <= kNamesListed) {
        result.Messages +=
            "plotix-render: " + job.Input + ": page " + std::to_string(i + 2) + " written as " +
            name + (i == 0 && !job.PageNote.empty() ? ", since " + job.PageNote : "") + "\n";
      } else if (!ok && ++failed <= kNamesListed) {
        Fail(result, "cannot write " + name + ": " + error);
      }
    }
    if (written > kNamesListed) {
      result.Messages += "plotix-render: " + job.Input + ": and " +
                         std::to_string(written - kNamesListed) + " more pages written, up to " +
                         nameOf(result.LaterPages.size() - 1) + "\n";
    }
    if (failed > kNamesListed) {
      Fail(result, job.Input + ": and " + std::to_string(failed - kNamesListed) +
                       " more pages could not be written");
    }
    result.LaterPages.clear();
  }

  // On the main thread: the printed pages as the print command prints them
  // (plot/plot_print.h), into a PDF in Bytes. A file that fails while it
  // is drawn keeps the pages drawn before the error.
  void Print(const Job& job, Result& result) const {
    std::string error;
    bool started = true;
    std::size_t pagesInFile = 1;
    try {
      if (!PrintToPdf(
              [&] {
                std::int32_t penCycle = 0;  // as the print command sets it
                PrintPlotFile(AnsiString(job.Input), picture_.Dialect, picture_.Frame, penCycle,
                              TPrintFailure::PrintDrawn, &pagesInFile);
              },
              result.Bytes, error)) {
        Fail(result, "cannot print " + job.Input + ": " + error);
        started = false;
      }
    } catch (const EPrinter& failure) {
      Fail(result, "cannot print " + job.Input + ": " + failure.Message);
      started = false;
    } catch (const Exception& failure) {
      Fail(result, job.Input + ": " + failure.Message);
    }
    if (pagesInFile > kMaxPlotPages) FailPagesLeftOut(job, result, pagesInFile);
    result.PrintedPages = static_cast<std::size_t>(std::max(Printer()->PageNumber(), 1));
    if (!started || result.Bytes.empty()) result.Write = false;  // no job, no PDF
  }

  // On a worker thread: the printed pages as SVG, each the printer's page
  // turned as the print command turns it (a file of the instrument's
  // dialect: one page, the paper as the printer has it). False when a page
  // cannot be drawn at all; an error met in the file is reported once.
  bool DrawPrintedPagesAsSvg(const Job& job, Result& result) const {
    const AnsiString input = job.Input;  // the system's strings are UTF-8, as file names are
    std::string fileError;
    std::vector<std::string> files;
    try {
      // A standard file is read once for all its pages.
      std::unique_ptr<TStandardPlot> plot;
      std::vector<hpgl::Bounds> pages;
      const TPlotBytes bytes = TPlotBytes::Read(input);
      result.LooksStandard = picture_.Dialect == TDialect::Plotix &&
                             bytes.Resolve(TDialect::Auto) == TDialect::Standard;
      if (bytes.Resolve(picture_.Dialect) == TDialect::Standard) {
        plot = std::make_unique<TStandardPlot>(bytes, picture_.Frame);
        pages = plot->Pages();
        if (plot->PagesInFile() > kMaxPlotPages) {
          FailPagesLeftOut(job, result, plot->PagesInFile());
        }
      }
      for (std::size_t page = 0; page < std::max<std::size_t>(pages.size(), 1); ++page) {
        const TVectorPictureSize size =
            !pages.empty() && PrintOrientation(pages[page]) == poLandscape ? result.LandscapeSize
                                                                           : result.PageSize;
        std::string& file = files.emplace_back();
        const bool drawn = DrawVectorPicture(
            TVectorFormat::Svg, size,
            [&](TCanvas* canvas) {
              std::int32_t penCycle = 0;
              try {
                if (plot) {
                  plot->DrawFitted(canvas, size.Width, size.Height, page);
                } else {
                  DrawHpgl(bytes, canvas, false, penCycle);
                }
              } catch (const Exception& error) {
                if (fileError.empty()) fileError = error.Message;
              }
            },
            file);
        if (!drawn) return false;
      }
    } catch (const Exception& error) {
      if (fileError.empty()) fileError = error.Message;
    }
    if (!fileError.empty()) Fail(result, job.Input + ": " + fileError);
    if (files.empty()) {
      result.Write = false;
      return true;
    }
    result.Bytes.swap(files[0]);
    result.LaterPages.assign(std::make_move_iterator(files.begin() + 1),
                             std::make_move_iterator(files.end()));
    return true;
  }

  std::vector<Job> jobs_;
  bool forPrinter_;
  TPictureOptions picture_;
  bool dialectGiven_;
  bool notedStandard_ = false;  // main thread only (Report)
  std::vector<Result> results_;
};

// "done/total" on one line of a terminal's standard error, rewritten in place.
class Progress {
 public:
  Progress(std::size_t total, bool shown) : total_(total), shown_(shown && total > 1) {}
  void Show(std::size_t done) {
    done_ = done;
    if (!shown_ || done_ == 0) return;
    std::cerr << "\rplotix-render: " << done_ << "/" << total_ << " files" << std::flush;
    visible_ = true;
  }
  // Puts the line back after a message.
  void Restore() { Show(done_); }
  // Takes the line away before a message, and at the end.
  void Clear() {
    if (!visible_) return;
    std::cerr << "\r\033[K" << std::flush;
    visible_ = false;
  }

 private:
  std::size_t total_;
  std::size_t done_ = 0;
  bool shown_;
  bool visible_ = false;
};

// A batch makes and frees a picture (a megabyte) per file. With the C
// library's adaptive settings each free leaves the heap's top above its trim
// threshold, the heap is given back to the system and the next picture
// faults its pages in anew: that doubled the CPU time of a batch. Keeping
// pictures on the heap and the heap's free memory (at most the pictures in
// flight) avoids the churn.
void KeepPicturesOnTheHeap() {
  ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// Draws, writes and reports the jobs; the exit status.
int DrawJobs(std::vector<Job> jobs, const Options& options, int workers) {
  // No session's run-time folder is needed either, but Qt warns without one.
  const TemporaryRuntimeFolder runtimeFolder;

  const std::size_t count = jobs.size();
  Renderer renderer(std::move(jobs), options.forPrinter, options.picture, options.dialectGiven);
  Progress progress(count, !options.quiet && ::isatty(STDERR_FILENO));
  bool allWell = true;
  BatchSteps steps;
  steps.Weight = [&](std::size_t i) { return renderer.Weight(i); };
  // The application comes up while the workers read and interpret the
  // largest files.
  steps.SetUp = [] { Application->Initialize(); };
  steps.Read = [&](std::size_t i) { renderer.Read(i); };
  steps.ReadAheadWeight = kReadAheadBytes;
  steps.Draw = [&](std::size_t i) { renderer.Prepare(i); };
  steps.Finish = [&](std::size_t i) { renderer.Finish(i); };
  steps.Report = [&](std::size_t i) {
    std::string messages;
    allWell = renderer.Report(i, messages) && allWell;
    if (!messages.empty()) {
      progress.Clear();
      std::cerr << messages << std::flush;
      progress.Restore();
    }
  };
  steps.Progress = [&](std::size_t done) { progress.Show(done); };
  RunBatch(count, std::min<std::size_t>(static_cast<std::size_t>(workers), count), steps);
  progress.Clear();
  return allWell ? 0 : kExitFailed;
}

// Ends the process once everything is written and said: the libraries' own
// teardown at exit (the font database, Qt's other statics) costs a batch
// milliseconds that nobody waits for. Under the sanitizers the ordinary exit
// stays, for their checks at exit.
[[noreturn]] void LeaveNow(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  std::exit(status);
#else
  std::_Exit(status);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard output would otherwise
  // be the number of the next file opened, and "-" would write into that.
  const bool standardOutputClosed = ::fcntl(STDOUT_FILENO, F_GETFD) == -1;
  KeepPicturesOnTheHeap();
  TCommandLine commandLine("plotix-render", PlotixVersion, kDescription);
  DeclareOptions(commandLine);
  const TCommandLine::TOutcome outcome = commandLine.Parse(argc, argv);
  if (outcome == TCommandLine::TOutcome::Help || outcome == TCommandLine::TOutcome::Version) {
    return commandLine.Answer(outcome);
  }
  Options options;
  std::vector<Job> jobs;
  try {
    if (outcome == TCommandLine::TOutcome::Error) throw UsageError(commandLine.Error());
    options = ReadOptions(commandLine);
    jobs = PlanJobs(options);
  } catch (const UsageError& error) {
    std::cerr << "plotix-render: " << error.what() << "\n"
              << kSynopsis << "(plotix-render --help lists the options)\n";
    return kExitUsage;
  }
  for (const Job& job : jobs) {
    if (job.Output == "-" && standardOutputClosed) {
      std::cerr << "plotix-render: cannot write -: standard output is closed\n";
      return kExitFailed;
    }
  }
  const int workers = options.jobs > 0
                          ? options.jobs
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  // Drawing needs the class layer's application, but no display. The
  // environment is set before the workers start.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  LeaveNow(DrawJobs(std::move(jobs), options, workers));
}
