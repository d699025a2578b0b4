// Draws a plot file in either HP-GL dialect onto canvases: the one module
// that the window, the printer and plotix-render call to draw a file.
//
// The dialects:
// - TDialect::Plotix, the instrument's seven-command dialect (the default):
//   drawn exactly as DrawHpgl draws it (plot/hpgl_renderer.h): fixed
//   mapping onto the 500 x 500 bitmap or the 360-dpi page, the label column,
//   the caller's pen cycle.
// - TDialect::Standard, standard HP-GL (hpgl/standard_interpreter.h): the
//   file's bytes are interpreted once (TStandardPlot), which measures each
//   page and records its drawing; each page is then placed onto its canvas
//   by a hpgl::Placement (fitted, or at real size) and drawn from the
//   recording with the canvas's fine drawing (TCanvasSink::TUnits::Fine). A
//   file whose recording would pass its limit is interpreted a second time
//   from its bytes to draw it, so memory stays bounded.
//
// A file is read once (plot/plot_bytes.h) for the choice of the dialect and
// for the drawing; the functions that take a name read it, those that take a
// TPlotBytes open nothing.
// - TDialect::Auto: Standard when the file's head looks like it
//   (hpgl::LooksStandard), otherwise Plotix.
//
// What a standard page is fitted by (TPlotFrame):
// - Extents: the box around everything the page draws. The interpreter does
//   not clip to the plotter's paper, so that a CAD drawing with (0, 0) in
//   the middle of a larger sheet (negative coordinates) arrives whole; IW
//   still clips.
// - Page: the page's P1/P2 box (as the plotter's page showed it); what lies
//   beyond the paper's hard-clip area is clipped, as a plotter clips.
// A file that draws nothing has one blank page, its box the default P1/P2.
//
// Errors: EInOutError when the file cannot be opened or read, and, for a
// standard file that ends in the middle of an instruction, after everything
// before it has been drawn ("Read beyond end of file: NAME", as DrawHpgl
// raises for a plotix file cut short). A plotix file raises what DrawHpgl
// raises. The file is closed on every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hpgl/bounds_sink.h"
#include "hpgl/compact_recording.h"
#include "hpgl/dialect.h"
#include "hpgl/fit.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "plot/plot_bytes.h"

enum class TPlotFrame { Extents, Page };

using hpgl::DialectName;
using hpgl::DialectNamed;

// Plotix or Standard: `asked` itself, or for Auto the choice made on the
// file's first hpgl::kDialectHeadBytes bytes (TPlotBytes::Resolve). Raises
// EInOutError when Auto must read a file that cannot be read.
TDialect ResolveDialect(const AnsiString& FileName, TDialect asked);

// The share of a bitmap's or page's smaller side left free on each side when
// a standard page is fitted onto it.
inline constexpr double kFitMargin = 0.02;

// --- Standard files, page by page ---------------------------------------------

// Where page `page` (0-based) is drawn: its canvas (nullptr: the page is
// not drawn) and the placement from plotter units to the canvas's units.
// With a Tint, everything of the page is drawn in that one colour (a plot
// laid over another).
struct TPageTarget {
  TCanvas* Canvas = nullptr;
  hpgl::Placement Placement;
  std::optional<hpgl::Color> Tint;
  // The part of the canvas that is looked at, in its units, when not all of
  // it is: what cannot reach it may be left out (TStandardPlot::DrawPart).
  std::optional<hpgl::Bounds> Visible;
};
using TBeginPage = std::function<TPageTarget(std::size_t page)>;

// The most memory a TStandardPlot's recording holds. A recording takes about
// 16 bytes per point drawn, 5 to 8 times the file's size (a CAD drawing of
// 3 MB records in 16 MB): 24 MB keeps the CAD drawings of a few MB that
// drivers send, and two workers of plotix-render drawing their largest files
// at once add at most about 50 MB. A recording that would pass it is
// dropped; its growth may briefly hold half as much again.
inline constexpr std::size_t kPlotRecordingLimit = std::size_t{24} << 20;

// The most pages of a standard file that are drawn. `PD0,0;PG;` makes a page
// in 9 bytes, so a file of a few hundred KB can ask for tens of thousands of
// pictures or printed pages: the first kMaxPlotPages are drawn, the rest are
// measured and counted (PagesInFile) but neither recorded nor drawn.
inline constexpr std::size_t kMaxPlotPages = 1000;

// A standard file, read and interpreted once: the box of each page, and the
// drawing, recorded (hpgl::CompactRecording) to be drawn once the boxes have
// placed the pages. When the recording would pass RecordingLimit bytes it is
// dropped, and Draw interprets the bytes again (as DrawStandardPlot); only
// then does the plot keep the file's bytes.
class TStandardPlot {
 public:
  // Reads the file to its end and closes it. Raises EInOutError when the file
  // cannot be opened or read; not for a file that ends inside an instruction
  // (Draw raises that, after drawing).
  TStandardPlot(const AnsiString& FileName, TPlotFrame Frame,
                std::size_t RecordingLimit = kPlotRecordingLimit);
  // The same for a file already read.
  TStandardPlot(const TPlotBytes& Plot, TPlotFrame Frame,
                std::size_t RecordingLimit = kPlotRecordingLimit);

  // The box of each page in plotter units (0.025 mm, y upward), by the
  // frame; at least one page. A file that draws nothing has one, the
  // default P1/P2 box.
  // At most kMaxPlotPages; the pages after them are not drawn.
  const std::vector<hpgl::Bounds>& Pages() const { return FPages; }
  // How many pages the file has, those past kMaxPlotPages included.
  std::size_t PagesInFile() const { return FPagesInFile; }
  // True when Draw draws from the recording, false when it interprets the
  // bytes again.
  bool Recorded() const { return !FRecording.Overflowed(); }
  // The memory the recording holds (hpgl::CompactRecording::Bytes).
  std::size_t RecordingBytes() const { return FRecording.Bytes(); }

  // Draws every page up to kMaxPlotPages: `beginPage` is called once per
  // page, in order, before the page's first operation (and for a file that
  // draws nothing, once for its blank page), and the page is drawn onto the
  // canvas it names.
  // Canvases get the pen's Color, FineWidth and DashLengths set; nothing
  // else of them changes. Raises as the top of this file says. May be
  // called more than once.
  void Draw(const TBeginPage& beginPage) const;
  // Draws page Page fitted into the canvas's area (0, 0) to (Width, Height),
  // aspect kept, kFitMargin free on each side, centred; a page beyond the
  // last draws nothing. The canvas is not cleared.
  void DrawFitted(TCanvas* Canvas, int Width, int Height, std::size_t Page) const;
  // Draws page Page alone onto the target's canvas as Draw would, for a
  // canvas looked at only within Target.Visible (all of it drawn when that
  // is not given): the recording's runs that cannot reach that part are not
  // drawn, so that a small part of a large plot (a zoomed view, the strip a
  // pan brings in) costs about what that part holds; what shows there is
  // what Draw shows. Raises as Draw does.
  void DrawPart(std::size_t Page, const TPageTarget& Target) const;

 private:
  // Draw, leaving out the recording's runs that miss `cull` (plotter units).
  void Replay(const TBeginPage& beginPage, const hpgl::Bounds* cull) const;

  AnsiString FFileName;
  // The file's bytes, kept only when the recording overflowed: Draw then
  // interprets them again. A recorded plot does not need them.
  std::optional<TPlotBytes> FPlot;
  TPlotFrame FFrame;
  std::vector<hpgl::Bounds> FPages;
  std::size_t FPagesInFile = 1;
  hpgl::CompactRecording FRecording;
  bool FTruncated = false;  // the file ended inside an instruction
};

// The pages' boxes alone: TStandardPlot(FileName, Frame, 0).Pages(), nothing
// recorded.
std::vector<hpgl::Bounds> MeasureStandardPlot(const AnsiString& FileName, TPlotFrame Frame);

// Draws every page as TStandardPlot::Draw does, interpreting the file as it
// is read (nothing measured, nothing recorded).
void DrawStandardPlot(const AnsiString& FileName, TPlotFrame Frame, const TBeginPage& beginPage);
void DrawStandardPlot(const TPlotBytes& Plot, TPlotFrame Frame, const TBeginPage& beginPage);

// --- One picture, for the window and the printer ------------------------------

struct TPlotView {
  TDialect Dialect = TDialect::Plotix;  // Auto is resolved by the file
  TPlotFrame Frame = TPlotFrame::Extents;
  std::size_t Page = 0;  // standard: the page drawn; a page beyond the last draws nothing
};

// Draws the file onto Canvas and returns the dialect it was drawn in.
// Plotix: DrawHpgl(FileName, Canvas, ToScreen, PenCycle), nothing else.
// Standard: TStandardPlot(FileName, View.Frame).DrawFitted(Canvas, Width,
// Height, View.Page); ToScreen and PenCycle are not used.
TDialect DrawPlotFile(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen,
                      std::int32_t& PenCycle, int Width, int Height, const TPlotView& View);
TDialect DrawPlotFile(const TPlotBytes& Plot, TCanvas* Canvas, bool ToScreen,
                      std::int32_t& PenCycle, int Width, int Height, const TPlotView& View);
