// Drawing a standard plot's page into a zoom view (platform/vcl/zoom_view.h).
//
// At zoom 1 the page is fitted into the view's picture as plotix-render
// fits it into a PNG of that size (hpgl::FitInto with kFitMargin), so the
// view at zoom 1 shows the very pixels of `plotix-render --size WxH`. At
// other zooms and places the same placement is scaled and moved, and drawn
// from the plot's recording at the screen's resolution: thin pens stay one
// pixel and labels are set at their size on the screen.
#pragma once

#include <cstddef>
#include <optional>

#include "hpgl/fit.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/zoom_view.h"
#include "plot/plot_file.h"

// From plotter units to the area's canvas.
hpgl::Placement ViewPlacement(const hpgl::Bounds& page, const TViewArea& area);

// Draws page Page (a page beyond the last draws nothing) onto the area's
// canvas; with a Tint, all of it in that colour. FitBox, when given, is
// fitted instead of the page's own box (a plot laid over another takes the
// other's). Raises as TStandardPlot::Draw does, after drawing.
void DrawPlotView(const TStandardPlot& plot, std::size_t Page, TCanvas* Canvas,
                  const TViewArea& area, std::optional<TColor> Tint = std::nullopt,
                  const hpgl::Bounds* FitBox = nullptr);

// A plot of the instrument's seven-command dialect, drawn as DrawHpgl draws
// it onto the 500 x 500 screen bitmap, with that bitmap fitted into the
// view's picture as the window shows it scaled (square, centred) and then
// zoomed and moved as the area says: every point lands where the scaled
// bitmap shows it, lines stay one pixel and labels are set at their size
// on the screen. PenCycle is the pen cycle as it stood before the file was
// displayed: a copy, so that drawing the view never moves the window's.
// Raises as DrawHpgl does, after drawing.
struct TPlotixPlacement {
  double Scale = 1;  // view pixels per pixel of the 500 x 500 bitmap
  double OffsetX = 0;
  double OffsetY = 0;
};
TPlotixPlacement PlotixViewPlacement(const TViewArea& area);
void DrawPlotixView(const TPlotBytes& Plot, std::int32_t PenCycle, TCanvas* Canvas,
                    const TViewArea& area);

// Where the zoom of real size lies for the page in a view whose picture is
// PictureWidth x PictureHeight: 0.025 mm per plotter unit at PixelsPerInch.
double RealSizeZoom(const hpgl::Bounds& page, int PictureWidth, int PictureHeight,
                    int PixelsPerInch);
