/*
 * Prints a plot file as one printer job, in either dialect. The file is read and its dialect
 * settled before a job begins, so an unreadable file raises with nothing sent. A standard plot is
 * also measured first, because each page's box decides its paper orientation and its fit.
 */
#include "plot/plot_print.h"

#include <vector>

#include "plot/hpgl_renderer.h"

namespace {

// Ends the job on every way out; restores the paper's orientation.
class PrintJob {
 public:
  PrintJob(TPrinter* printer, TPrintFailure onFailure)
      : printer_(printer), onFailure_(onFailure), orientation_(printer->Orientation()) {}
  ~PrintJob() {
    if (printer_->Printing()) {
      // Only on the way out of an error: Done ends a job that went well.
      if (onFailure_ == TPrintFailure::Abort) {
        printer_->Abort();  // a job left open would refuse every later print
      } else {
        // Keeps the pages drawn before the error, such as those of a file cut short, for which
        // Draw raises only after drawing them.
        printer_->EndDoc();
      }
    }
    printer_->SetOrientation(orientation_);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  void Done() { printer_->EndDoc(); }

 private:
  TPrinter* printer_;
  TPrintFailure onFailure_;
  TPrinterOrientation orientation_;
};

}  // namespace

TPrinterOrientation PrintOrientation(const hpgl::Bounds& page) {
  // A square box prints upright, since only a strictly wider one turns the paper.
  return page.Width() > page.Height() ? poLandscape : poPortrait;
}

std::size_t PrintPlotFile(const AnsiString& FileName, TDialect Dialect, TPlotFrame Frame,
                          std::int32_t& PenCycle, TPrintFailure OnFailure,
                          std::size_t* PagesInFile) {
  TPrinter* printer = Printer();
  const TPlotBytes bytes = TPlotBytes::Read(FileName);
  const TDialect dialect = bytes.Resolve(Dialect);
  if (PagesInFile != nullptr) *PagesInFile = 1;
  if (dialect == TDialect::Plotix) {
    PrintJob job(printer, OnFailure);
    printer->BeginDoc();
    DrawHpgl(bytes, printer->Canvas(), false, PenCycle);
    job.Done();
    return 1;
  }
  const TStandardPlot plot(bytes, Frame);
  const std::vector<hpgl::Bounds>& pages = plot.Pages();
  if (PagesInFile != nullptr) *PagesInFile = plot.PagesInFile();
  // Built before the first SetOrientation, so that the orientation it saves is the one to restore.
  PrintJob job(printer, OnFailure);
  printer->SetOrientation(PrintOrientation(pages.front()));
  printer->BeginDoc();
  plot.Draw([&](std::size_t page) {
    TPageTarget target;
    if (page >= pages.size()) return target;  // the measure saw no such page
    // BeginDoc has already opened the first page, so three plot pages call NewPage twice.
    if (page > 0) {
      printer->SetOrientation(PrintOrientation(pages[page]));
      printer->NewPage();
    }
    target.Canvas = printer->Canvas();
    // The page size is read only after the turn, which can swap width and height.
    target.Placement =
        hpgl::FitInto(pages[page], printer->PageWidth(), printer->PageHeight(), kFitMargin);
    return target;
  });
  job.Done();
  return static_cast<std::size_t>(printer->PageNumber());
}
