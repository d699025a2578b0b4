// Private: the Qt printer behind TPrinter.
#pragma once

#include <QPainter>
#include <QPrinter>

#include <memory>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/printers.h"

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;  // made on first use (needs the Qt application)
  QPainter painter;                   // active during a job
  std::unique_ptr<QtCanvas> canvas;
  bool printing = false;
  bool aborted = false;

  QPrinter& Device();
};
