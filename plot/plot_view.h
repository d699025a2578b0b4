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

// Where the zoom of real size lies for the page in a view whose picture is
// PictureWidth x PictureHeight: 0.025 mm per plotter unit at PixelsPerInch.
double RealSizeZoom(const hpgl::Bounds& page, int PictureWidth, int PictureHeight,
                    int PixelsPerInch);
