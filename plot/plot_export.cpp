/*
 * Makes PNG, SVG or PDF bytes from a plot file, in two steps: ReadPlotSource loads the bytes,
 * settles the dialect and prepares a standard plot, and MakePicture draws that source in the
 * format asked for. Plotix plots give one fixed-size picture, standard plots one bitmap or vector
 * page for each page box. Drawing errors are caught on the way and stored as text in the result,
 * so what was drawn before an error is still encoded. Options.Frame is used in both steps, so both
 * should get the same options.
 */
#include "plot/plot_export.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/vcl/runtime.h"
#include "platform/vcl/vector_picture.h"
#include "plot/hpgl_renderer.h"

namespace {

// Gives the vector form of the screen bitmap its real size: 500 pixels come to about 5.2 inches.
constexpr int kScreenPixelsPerInch = 96;
constexpr int kPlotterUnitsPerInch = 1016;  // 40 per mm

int Side(double pixels) {
  // Keeps a side between 1 and kMaxPngSide, so a very long, thin page still gets a bitmap at least
  // one pixel wide.
  return static_cast<int>(std::clamp(std::lround(pixels), 1L, static_cast<long>(kMaxPngSide)));
}

// The bitmap's size for a page's box.
void PngSize(const hpgl::Bounds& box, const TPictureOptions& options, int& width, int& height) {
  // The margin is part of the picture, so the aspect includes it.
  const double w = std::max(box.Width(), 1.0), h = std::max(box.Height(), 1.0);
  // With both sides given the box's aspect plays no part in the size. With only the width given
  // the height follows: a 400 by 200 box at width 800 gets height 400. Otherwise the longer side
  // becomes kStandardPngSide.
  if (options.Width > 0 && options.Height > 0) {
    width = Side(options.Width);
    height = Side(options.Height);
  } else if (options.Width > 0) {
    width = Side(options.Width);
    height = Side(width * h / w);
  } else if (w >= h) {
    width = kStandardPngSide;
    height = Side(width * h / w);
  } else {
    height = kStandardPngSide;
    width = Side(height * w / h);
  }
}

void PlotixPicture(const TPlotBytes& plot, TPictureFormat format, std::int32_t& penCycle,
                   TPlotPicture& picture) {
  // Errors end here and do not reach the caller, so the bitmap or vector picture is completed with
  // what was drawn before them. Only a file that ends inside a command sets CutShort.
  const auto draw = [&](TCanvas* canvas) {
    try {
      DrawHpgl(plot, canvas, true, penCycle);
    } catch (const EInOutError& error) {
      picture.DrawError = error.Message;
      picture.CutShort = error.ErrorCode == ReadBeyondEndCode;
    } catch (const Exception& error) {
      picture.DrawError = error.Message;
    }
  };
  std::string bytes;
  if (format == TPictureFormat::Png) {
    TBitmap bitmap;
    bitmap.SetWidth(kPlotSize);
    bitmap.SetHeight(kPlotSize);
    draw(bitmap.Canvas());
    if (!bitmap.SaveToPngBytes(bytes)) {
      // No file is added on failure, but a DrawError set while drawing remains beside it.
      picture.Failure = TPlotPicture::CannotEncode;
      return;
    }
  } else if (!DrawVectorPicture(
                 format == TPictureFormat::Svg ? TVectorFormat::Svg : TVectorFormat::Pdf,
                 {kPlotSize, kPlotSize, kScreenPixelsPerInch}, draw, bytes)) {
    picture.Failure = TPlotPicture::CannotDraw;
    return;
  }
  picture.Files.push_back(std::move(bytes));
}

void StandardPng(const TStandardPlot& plot, const TPictureOptions& options, TPlotPicture& picture) {
  const std::vector<hpgl::Bounds>& boxes = plot.Pages();
  // One bitmap at a time: a page is encoded when the next begins.
  std::unique_ptr<TBitmap> bitmap;
  // Finishes the page in progress, if there is one. An entry is added even when encoding fails, so
  // the files after it keep their page's index.
  const auto encode = [&] {
    if (!bitmap) return;
    std::string bytes;
    if (!bitmap->SaveToPngBytes(bytes)) picture.Failure = TPlotPicture::CannotEncode;
    picture.Files.push_back(std::move(bytes));
    bitmap.reset();
  };
  try {
    plot.Draw([&](std::size_t page) {
      // The previous page is complete once the next one is asked for. On the first page there is
      // no bitmap yet and this does nothing.
      encode();
      TPageTarget target;
      // A page without a box gets a target with no canvas set.
      if (page >= boxes.size()) return target;
      int width = 0, height = 0;
      PngSize(boxes[page], options, width, height);
      bitmap = std::make_unique<TBitmap>();
      bitmap->SetWidth(width);
      bitmap->SetHeight(height);
      target.Canvas = bitmap->Canvas();
      target.Placement = hpgl::FitInto(boxes[page], width, height, kFitMargin);
      return target;
    });
  } catch (const Exception& error) {
    picture.DrawError = error.Message;
  }
  // No further page follows to trigger the last encoding. This also keeps a page that an error cut
  // short.
  encode();
}

// A page's box at real size, and its size in plotter units.
hpgl::Bounds RealPage(const hpgl::Bounds& box, TPlotFrame frame) {
  // The extents frame gets a margin on all four sides; other frames keep their box.
  const double margin = frame == TPlotFrame::Extents ? kRealSizeMargin : 0;
  hpgl::Bounds page{box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin};
  // Whole units, at least one: the picture's size is counted in them.
  page.x2 = page.x1 + std::max(std::ceil(page.Width()), 1.0);
  // Rounding up moves the lower edge and keeps the top, as x1 stays put above: a height of 100.2
  // becomes 101, with y2 unchanged.
  page.y1 = page.y2 - std::max(std::ceil(page.Height()), 1.0);
  return page;
}

// The scale a page is drawn at: 1, or less for a page whose longer side
// passes kMaxVectorPageInches.
double VectorScale(const hpgl::Bounds& page) {
  constexpr double kLongest = kMaxVectorPageInches * kPlotterUnitsPerInch;
  const double longer = std::max(page.Width(), page.Height());
  // A page twice as long as the limit is drawn at 0.5; smaller pages are not enlarged.
  return longer > kLongest ? kLongest / longer : 1.0;
}

TVectorPictureSize RealSize(const hpgl::Bounds& page) {
  const double scale = VectorScale(page);
  const auto units = [&](double v) {
    // Scales before rounding, so the size matches the scaled drawing, and keeps it between 1 and
    // 16777216 units.
    return static_cast<int>(std::clamp(std::lround(v * scale), 1L, 1L << 24));
  };
  return {units(page.Width()), units(page.Height()), kPlotterUnitsPerInch};
}

void StandardVector(const TStandardPlot& plot, TPictureFormat format,
                    const TPictureOptions& options, TPlotPicture& picture) {
  // All the page boxes are worked out before drawing, because the first page's size is needed to
  // open the document. There must be at least one page, as pages[0] is read unchecked.
  std::vector<hpgl::Bounds> pages;
  for (const hpgl::Bounds& box : plot.Pages()) {
    pages.push_back(RealPage(box, options.Frame));
    const double scale = VectorScale(pages.back());
    // Records the zero-based page index with its scale, so the caller can tell which pages are not
    // at real size.
    if (scale < 1) picture.ScaledPages.push_back({pages.size() - 1, scale});
  }
  const bool made = DrawVectorPages(
      format == TPictureFormat::Svg ? TVectorFormat::Svg : TVectorFormat::Pdf, RealSize(pages[0]),
      [&](TVectorPages& out) {
        // Caught inside the callback, so that an error does not unwind through DrawVectorPages and
        // the pages drawn so far can still be written.
        try {
          plot.Draw([&](std::size_t page) {
            TPageTarget target;
            if (page >= pages.size()) return target;
            // The first page already has its size from the call to DrawVectorPages; asking for it
            // here would add a page.
            if (page > 0) out.NextPage(RealSize(pages[page]));
            // Millimetres to plotter units: one canvas unit is one plotter
            // unit, times the scale of a page too large to keep its size.
            const double scale = VectorScale(pages[page]);
            hpgl::Placement at = hpgl::AtRealSize(pages[page]);
            at.scale = at.scale / hpgl::kMillimetresPerUnit * scale;
            at.offsetX = at.offsetX / hpgl::kMillimetresPerUnit * scale;
            at.offsetY = at.offsetY / hpgl::kMillimetresPerUnit * scale;
            target.Canvas = out.Canvas();
            target.Placement = at;
            return target;
          });
        } catch (const Exception& error) {
          picture.DrawError = error.Message;
        }
      },
      picture.Files);
  if (!made) picture.Failure = TPlotPicture::CannotDraw;
}

}  // namespace

// Failures are reported in the source instead of thrown. Without Bytes the file could not be read;
// with Bytes but no Plot, a standard file could not be prepared. Error holds the message in both
// cases.
TPlotSource ReadPlotSource(const AnsiString& FileName, const TPictureOptions& Options) {
  TPlotSource source;
  try {
    source.Bytes = TPlotBytes::Read(FileName);
  } catch (const Exception& error) {
    source.Error = error.Message;
    return source;
  }
  source.Dialect = source.Bytes->Resolve(Options.Dialect);
  if (source.Dialect == TDialect::Standard) {
    try {
      source.Plot = std::make_unique<const TStandardPlot>(*source.Bytes, Options.Frame);
    } catch (const Exception& error) {
      source.Error = error.Message;
    }
  }
  return source;
}

TPlotPicture MakePicture(const AnsiString& FileName, TPictureFormat Format,
                         const TPictureOptions& Options, std::int32_t& PenCycle) {
  return MakePicture(ReadPlotSource(FileName, Options), Format, Options, PenCycle);
}

// Leaves the source unchanged, so one source can serve several formats. PenCycle is used and
// advanced only for a Plotix plot.
TPlotPicture MakePicture(const TPlotSource& Source, TPictureFormat Format,
                         const TPictureOptions& Options, std::int32_t& PenCycle) {
  TPlotPicture picture;
  if (!Source.Bytes) {
    picture.DrawError = Source.Error;
    return picture;
  }
  picture.Dialect = Source.Dialect;
  if (picture.Dialect == TDialect::Plotix) {
    // Checks the bytes again even when the caller chose the dialect, so a standard-looking file
    // drawn as Plotix can be pointed out.
    picture.LooksStandard = Source.Bytes->Resolve(TDialect::Auto) == TDialect::Standard;
    PlotixPicture(*Source.Bytes, Format, PenCycle, picture);
    return picture;
  }
  if (!Source.Plot) {
    picture.DrawError = Source.Error;
    return picture;
  }
  const TStandardPlot& plot = *Source.Plot;
  picture.PagesInFile = plot.PagesInFile();
  if (Format == TPictureFormat::Png) {
    StandardPng(plot, Options, picture);
  } else {
    StandardVector(plot, Format, Options, picture);
  }
  return picture;
}
