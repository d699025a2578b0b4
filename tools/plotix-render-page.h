// plotix-render's printer output: a print job through the class layer's
// printer, at its 360 dots per inch, as PDF bytes, and its pages as PNG
// images.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Sends the application's printer to a PDF held in memory while `print`
// runs (it prints one job), then appends the PDF's bytes to `pdf`: nothing
// when no job started. False, with `error` set, when the PDF cannot be made
// or read. An exception from `print` goes on to the caller, with the bytes
// of what the job printed appended. Main thread only: the printer is the
// application's one printer.
bool PrintToPdf(const std::function<void()>& print, std::string& pdf, std::string& error);

// Page `page` (from 1) of the PDF as a PNG image at 360 dots per inch,
// rasterised with poppler's pdftoppm without smoothing, as a printer would
// set its dots. Appends the PNG's bytes to `png`. May run on any thread.
bool RasterisePdfPage(const std::string& pdf, std::size_t page, std::string& png,
                      std::string& error);
