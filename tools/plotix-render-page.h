// plotix-render's printer output: one page drawn through the class layer's
// printer, at its 360 dots per inch, into a PDF file or a PNG image of the
// page.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/graphics.h"

using PageDrawing = std::function<void(TCanvas* page)>;

// Prints one page to a PDF file (a UTF-8 path). True when the file was
// written.
bool RenderPageToPdf(const std::string& pdfPath, const PageDrawing& draw);

// The same page as a PNG image at 360 dots per inch, rasterised from the PDF
// with poppler's pdftoppm, without smoothing, as a printer would set its dots.
bool RenderPageToPng(const std::string& pngPath, const PageDrawing& draw);
