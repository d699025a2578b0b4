/*
 * Places a plot page in a zoom view and draws it there. Both dialects get the same two steps: the
 * picture is first fitted as at zoom 1, then its scale and offsets are multiplied by the zoom and
 * the area's own offset is added. The standard dialect draws through a page target with a visible
 * strip; the other passes its scale and offsets straight on.
 */
#include "plot/plot_view.h"

#include <algorithm>

#include "plot/hpgl_renderer.h"

hpgl::Placement ViewPlacement(const hpgl::Bounds& page, const TViewArea& area) {
  const hpgl::Placement whole =
      hpgl::FitInto(page, area.PictureWidth, area.PictureHeight, kFitMargin);
  return {whole.scale * area.Zoom, whole.offsetX * area.Zoom + area.OffsetX,
          whole.offsetY * area.Zoom + area.OffsetY};
}

void DrawPlotView(const TStandardPlot& plot, std::size_t Page, TCanvas* Canvas,
                  const TViewArea& area, std::optional<TColor> Tint, const hpgl::Bounds* FitBox) {
  const std::vector<hpgl::Bounds>& pages = plot.Pages();
  if (Page >= pages.size()) return;
  const hpgl::Placement placement = ViewPlacement(FitBox != nullptr ? *FitBox : pages[Page], area);
  std::optional<hpgl::Color> tint;
  if (Tint) {
    // TColor holds red in its lowest byte, then green, then blue.
    tint = hpgl::Color{static_cast<std::uint8_t>(*Tint & 0xFF),
                       static_cast<std::uint8_t>((*Tint >> 8) & 0xFF),
                       static_cast<std::uint8_t>((*Tint >> 16) & 0xFF)};
  }
  TPageTarget target;
  target.Canvas = Canvas;
  target.Placement = placement;
  target.Tint = tint;
  // At zoom 1 that is the whole page; zoomed in, a small part of it; of
  // that, the rows the canvas keeps.
  const int top = std::clamp(area.KeptTop, 0, area.Height);
  // With top as the lower limit, a KeptBottom above KeptTop gives an empty strip, not an inverted
  // one.
  const int bottom = std::clamp(area.KeptBottom, top, area.Height);
  target.Visible = hpgl::Bounds{0, static_cast<double>(top), static_cast<double>(area.Width),
                                static_cast<double>(bottom)};
  plot.DrawPart(Page, target);
}

double RealSizeZoom(const hpgl::Bounds& page, int PictureWidth, int PictureHeight,
                    int PixelsPerInch) {
  const double whole = hpgl::FitInto(page, PictureWidth, PictureHeight, kFitMargin).scale;
  // At 96 pixels per inch this is about 0.0945 pixels per unit; a fitted scale of 0.05 then gives
  // a zoom of about 1.89.
  const double real = hpgl::kMillimetresPerUnit / 25.4 * PixelsPerInch;
  return whole > 0 ? real / whole : 1;
}

TPlotixPlacement PlotixViewPlacement(const TViewArea& area) {
  const double fit = std::min(area.PictureWidth, area.PictureHeight) / double{kPlotSize};
  TPlotixPlacement placement;
  placement.Scale = fit * area.Zoom;
  // An 800 x 600 picture has fit 1.2 and a left margin of 100; at zoom 2 the margin becomes 200.
  placement.OffsetX = (area.PictureWidth - fit * kPlotSize) / 2 * area.Zoom + area.OffsetX;
  placement.OffsetY = (area.PictureHeight - fit * kPlotSize) / 2 * area.Zoom + area.OffsetY;
  return placement;
}

void DrawPlotixView(const TPlotBytes& Plot, std::int32_t PenCycle, TCanvas* Canvas,
                    const TViewArea& area) {
  const TPlotixPlacement at = PlotixViewPlacement(area);
  DrawHpglScaled(Plot, Canvas, at.Scale, at.OffsetX, at.OffsetY, PenCycle);
}
