// The printer: one print job at a time, drawn through a canvas.
//
// The canvas counts 360 dots per inch whatever the device, with (0, 0) at the
// top-left corner of the printable area. A job prints one page, and one
// more for each NewPage. The printer is the one last chosen in a TPrintDialog, otherwise the
// system's default.
#pragma once

#include <memory>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

class EPrinter : public Exception {
 public:
  using Exception::Exception;
};

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a job. Raises EPrinter while a job is open or when the printer
  // cannot be opened.
  void BeginDoc();
  // Ends the job; its pages are printed.
  void EndDoc();
  // Ends the job's page and starts another, which the canvas then draws on.
  // Raises EPrinter outside a job.
  void NewPage();
  // Ends the job and discards it.
  void Abort();
  bool Printing() const;
  // The page the job draws on, from 1; after the job, its last page.
  int PageNumber() const;
  bool Aborted() const;

  // Draws on the page of the open job; outside a job it draws nothing.
  TCanvas* Canvas();
  // The printable area in canvas dots.
  int PageWidth() const;
  int PageHeight() const;
  // Which way the paper is turned: for the next job, set before BeginDoc
  // (the print dialog sets it too), or during a job for the pages that
  // NewPage starts. PageWidth and PageHeight follow it.
  TPrinterOrientation Orientation() const;
  void SetOrientation(TPrinterOrientation orientation);
  // The document name of the next job.
  AnsiString Title;
  // Sends the following jobs to this PDF file (a native path, any bytes)
  // instead of the chosen printer; an empty name sends them to the printer
  // again. For tools that print without a dialog.
  void SetPdfFileName(const AnsiString& fileName);

  struct Impl;
  Impl* GetImpl() const { return FImpl.get(); }

 private:
  std::unique_ptr<Impl> FImpl;
};

// The application's printer object.
TPrinter* Printer();
