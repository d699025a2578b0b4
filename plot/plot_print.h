// Printing a plot file as the print command prints it: one job on the
// application's printer (the one chosen in the print dialog, or a PDF file
// the caller set), for the window and for plotix-render.
//
// - TDialect::Plotix: one page, drawn by DrawHpgl with the printer mapping
//   and the caller's pen cycle, on the paper as the printer has it.
// - TDialect::Standard: one printed page per plot page, each fitted into
//   the printable area (the frame's box, kFitMargin free on each side,
//   centred) and turned to landscape when that box is wider than tall,
//   portrait otherwise. The printer's orientation is restored afterwards, so
//   a later print of the instrument's dialect finds the paper as it was.
// - TDialect::Auto: as the file shows it (ResolveDialect).
//
// Errors: EPrinter when the job cannot start (nothing is printed), and what
// DrawPlotFile raises for the file (plot/plot_file.h). A file that cannot
// be read at all starts no job. When the file fails while its pages are
// drawn, TPrintFailure says what becomes of the job; the error goes on to
// the caller either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vcl/printers.h"
#include "plot/plot_file.h"

enum class TPrintFailure {
  Abort,       // the job is discarded: nothing is printed (the window)
  PrintDrawn,  // the job ends with what was drawn before the error (plotix-render)
};

// The way a printed page is turned for a standard page of this box.
TPrinterOrientation PrintOrientation(const hpgl::Bounds& page);

// Prints the file and returns the number of pages printed (after an error,
// TPrinter::PageNumber tells how many the job had). At most kMaxPlotPages
// pages are printed; PagesInFile, when given, receives how many the file
// has (1 for the instrument's dialect), set once the file is read. Main
// thread only: the printer is the application's one.
std::size_t PrintPlotFile(const AnsiString& FileName, TDialect Dialect, TPlotFrame Frame,
                          std::int32_t& PenCycle, TPrintFailure OnFailure,
                          std::size_t* PagesInFile = nullptr);
