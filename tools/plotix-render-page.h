// plotix-render's printer output: one page drawn through the class layer's
// printer, at its 360 dots per inch, as PDF bytes, and the same page as a
// PNG image of it.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/graphics.h"

using PageDrawing = std::function<void(TCanvas* page)>;

// Prints one page into a PDF held in memory and appends its bytes to `pdf`.
// False, with `error` set, when the printer cannot make the page. An
// exception from `draw` ends the page, which keeps what was drawn, and goes on
// to the caller with the bytes appended. Main thread only: the printer is
// the application's one printer.
bool PrintPageToPdf(const PageDrawing& draw, std::string& pdf, std::string& error);

// The PDF's page as a PNG image at 360 dots per inch, rasterised with
// poppler's pdftoppm without smoothing, as a printer would set its dots.
// Appends the PNG's bytes to `png`. May run on any thread.
bool RasterisePdfPage(const std::string& pdf, std::string& png, std::string& error);
