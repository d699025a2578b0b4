// A plot file turned into the bytes of picture files (PNG, SVG, PDF), for
// plotix-render and for a window that saves what it shows.
//
// The instrument's seven-command dialect (TDialect::Plotix) is drawn as the
// display command draws it: a fresh white 500 x 500 bitmap as PNG, or the
// same 500 x 500 canvas at 96 per inch as SVG or PDF, with the caller's pen
// cycle (plotix-render starts each file at 0). One file.
//
// Standard HP-GL (plot/plot_file.h), page by page:
// - PNG: each page fitted into its own bitmap (kFitMargin free on each
//   side), one file per page. The size is Width x Height pixels; Height 0
//   takes it from the page's aspect; Width 0 makes the longer side
//   kStandardPngSide (1600: the default SR labels of an A4 analyzer screen
//   come out about 15 pixels high, the small SI annotations about 8).
// - SVG and PDF: each page at the plot's real size, 0.025 mm per plotter
//   unit (the canvas counts plotter units at 1016 per inch), with labels as
//   text that can be searched and selected. The page is the extents and
//   2 mm on each side, or with TPlotFrame::Page the P1/P2 box. SVG: one file
//   per page; PDF: one file with one page per plot page. A page larger than
//   kMaxVectorPageInches on a side (PDF's own limit, 14,400 pt, which PDF
//   viewers keep to; SVG viewers balk at pages of kilometres too) is drawn
//   scaled down until its longer side is that long; ScaledPages tells which.
//
// At most kMaxPlotPages pages are drawn (plot/plot_file.h); PagesInFile
// tells how many the file has.
//
// An error while drawing (a file cut short, a read error) leaves what was
// drawn before it in the files, and its message in DrawError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/sysutils.h"
#include "plot/plot_file.h"

enum class TPictureFormat { Png, Svg, Pdf };

inline constexpr int kStandardPngSide = 1600;
// The largest side of a standard PNG that a size (given or taken from an
// aspect) may reach; larger ones are cut down to it.
inline constexpr int kMaxPngSide = 16384;
// Room around a standard drawing's extents at real size, in plotter units.
inline constexpr double kRealSizeMargin = 2 * 40;
// The longest side of a standard SVG or PDF page: 14,400 pt, 5.08 m.
inline constexpr double kMaxVectorPageInches = 200;

struct TPictureOptions {
  TDialect Dialect = TDialect::Plotix;  // Auto is resolved by the file
  TPlotFrame Frame = TPlotFrame::Extents;
  int Width = 0;   // standard PNG, pixels; 0: see above
  int Height = 0;  // standard PNG, pixels; 0: from the aspect
};

struct TPlotPicture {
  enum TFailure { None, CannotDraw, CannotEncode };
  // The files' bytes, the first page's first (later pages are the -2, -3, ...
  // files of PNG and SVG); empty when nothing could be made.
  std::vector<std::string> Files;
  TFailure Failure = None;              // the picture could not be made at all
  std::string DrawError;                // the message of an error met while drawing
  TDialect Dialect = TDialect::Plotix;  // the dialect drawn
  // Drawn in the instrument's dialect, while its head plainly shows standard
  // HP-GL (as Auto would choose).
  bool LooksStandard = false;
  // DrawError is the end of the file inside an instruction.
  bool CutShort = false;
  // How many pages the file has; those past kMaxPlotPages have no file.
  std::size_t PagesInFile = 1;
  // SVG and PDF pages drawn smaller than real size: the page (0-based) and
  // the scale it was drawn at (below 1).
  struct TScaledPage {
    std::size_t Page = 0;
    double Scale = 1;
  };
  std::vector<TScaledPage> ScaledPages;
};

// A plot file read, and when it is standard HP-GL interpreted (measured and
// recorded), ready to be drawn: the part of MakePicture that needs neither a
// canvas nor the application, so that a batch can do it on worker threads
// while the application starts. Never raises: a file that cannot be read or
// interpreted keeps the message, which its picture reports.
struct TPlotSource {
  std::optional<TPlotBytes> Bytes;            // none when the file could not be read
  TDialect Dialect = TDialect::Plotix;        // the dialect it is drawn in
  std::unique_ptr<const TStandardPlot> Plot;  // standard HP-GL, interpreted
  std::string Error;                          // why Bytes or Plot is missing
};

// Reads the file as Options.Dialect says. May run on any thread, before the
// application is initialised.
TPlotSource ReadPlotSource(const AnsiString& FileName, const TPictureOptions& Options);

// Never raises for the file: errors go to DrawError (a file that cannot be
// read at all gives no files). May run on any thread.
TPlotPicture MakePicture(const AnsiString& FileName, TPictureFormat Format,
                     const TPictureOptions& Options, std::int32_t& PenCycle);
// The same for a file read before; Options as it was read with.
TPlotPicture MakePicture(const TPlotSource& Source, TPictureFormat Format,
                         const TPictureOptions& Options, std::int32_t& PenCycle);
