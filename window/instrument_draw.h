// Draws a plot of the instrument's dialect onto the window's picture, as the
// display and listening both do.
#pragma once

#include <cstdint>

#include "platform/vcl/graphics.h"
#include "plot/plot_bytes.h"

// DrawHpgl for the screen, from the pen cycle given (and moved on as the
// plot changes pens). A file cut short ("Read beyond end of file") that
// looks like standard HP-GL is told so in its message, with the way to draw
// it: the one likely cause a user can act on.
void DrawInstrumentPlot(const TPlotBytes& Plot, TCanvas* Canvas, std::int32_t& PenCycle,
                        bool LooksStandard);
