// Vector pictures: a drawing through a canvas kept as the lines and text it
// is made of, in an SVG or a PDF file's bytes.
//
// The canvas is Width x Height units at PixelsPerInch, like a bitmap's canvas
// (96 per inch) or the printer's (360), so that the same drawing code gives
// the same geometry as on a bitmap or a printed page. Lines keep their pen's
// width, colour and style; text stays text in the canvas's font.
//
// Drawing happens inside DrawVectorPicture, on the calling thread; pictures
// on different threads are independent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

enum class TVectorFormat { Svg, Pdf };

struct TVectorPictureSize {
  int Width = 0;   // canvas units
  int Height = 0;  // canvas units
  int PixelsPerInch = 96;
};

// Draws `draw` onto a fresh white picture and appends the file's bytes to
// `bytes`. False, with `bytes` as they were, when the picture cannot be made
// (an empty size). An exception from `draw` ends the picture, which keeps
// what was drawn, and goes on to the caller with nothing appended.
bool DrawVectorPicture(TVectorFormat format, const TVectorPictureSize& size,
                       const std::function<void(TCanvas*)>& draw, std::string& bytes);

// A picture of several pages, each of its own size (at one PixelsPerInch):
// the pages of one PDF file, or one SVG file per page.
class TVectorPages {
 public:
  virtual ~TVectorPages() = default;
  // The current page's canvas; the same object on every page.
  virtual TCanvas* Canvas() = 0;
  // Ends the current page and begins the next, white, of `size` (its
  // PixelsPerInch is the first page's). An empty size is taken as 1 x 1.
  virtual void NextPage(const TVectorPictureSize& size) = 0;
};

// Draws `draw`, which starts on a page of `first` and calls NextPage for each
// further page, and appends the files' bytes to `files`: one PDF, or one SVG
// per page. False, with `files` as they were, for an empty first size. An
// exception from `draw` goes on to the caller with nothing appended.
bool DrawVectorPages(TVectorFormat format, const TVectorPictureSize& first,
                     const std::function<void(TVectorPages&)>& draw,
                     std::vector<std::string>& files);
