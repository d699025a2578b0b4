// Private: the Qt printer behind TPrinter.
#pragma once

#include <QPainter>
#include <QPrinter>

#include <memory>
#include <string>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/printers.h"

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;  // made on first use (needs the Qt application)
  QPainter painter;                   // active during a job
  std::unique_ptr<QtCanvas> canvas;
  bool printing = false;
  bool aborted = false;
  int pageNumber = 0;
  // A PDF file whose name Qt cannot carry (not UTF-8): the job is written
  // to pdfTemporary, a name Qt can give, and moved there when it ends.
  std::string pdfTarget;
  QString pdfTemporary;

  QPrinter& Device();
};
