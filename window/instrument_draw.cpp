/*
 * Runs the renderer and rewords one of its errors on the way out, keeping the error code.
 */
#include "window/instrument_draw.h"

#include "platform/vcl/runtime.h"
#include "plot/hpgl_renderer.h"
#include "window/display_texts.h"

void DrawInstrumentPlot(const TPlotBytes& Plot, TCanvas* Canvas, std::int32_t& PenCycle,
                        bool LooksStandard) {
  try {
    DrawHpgl(Plot, Canvas, true, PenCycle);
  } catch (const EInOutError& error) {
    // A bare throw passes the original exception on unchanged.
    if (error.ErrorCode != ReadBeyondEndCode || !LooksStandard) throw;
    throw EInOutError(error.Message + "\n" + display_texts::Tr(display_texts::MayBeStandard),
                      error.ErrorCode);
  }
}
