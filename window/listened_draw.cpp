/*
 * Reads a plot file and draws it on a worker thread, handing the result back through FPicture.
 * Execute runs Draw, turns whatever it throws into Failure, then sets FDone and posts the message.
 * FPicture belongs to the thread until FDone is true; Take moves it out, so it yields the picture
 * once.
 */
#include "window/listened_draw.h"

#include <utility>

#include "platform/vcl/classes.h"
#include "platform/vcl/runtime.h"
#include "plot/hpgl_renderer.h"
#include "window/instrument_draw.h"

TListenedDraw::TListenedDraw(TJob Job, HWND Window, UINT Message)
    : TThread(true), FJob(std::move(Job)), FWindow(Window), FMessage(Message) {
  // Started here, after every member is initialised, because Execute uses them at once.
  Resume();
}

TListenedDraw::~TListenedDraw() {
  // Execute uses this class's members, so the thread must end before they are destroyed.
  Terminate();
  WaitFor();
}

TListenedPicture TListenedDraw::Take() { return std::move(FPicture); }

void TListenedDraw::Execute() {
  FPicture.FileName = FJob.FileName;
  FPicture.PenCycle = FJob.PenCycle;
  try {
    Draw();
  } catch (...) {
    FPicture.Failure = std::current_exception();
  }
  // Release pairs with the acquire in Done: a reader that sees true also sees the finished
  // FPicture.
  FDone.store(true, std::memory_order_release);
  PostMessageA(FWindow, FMessage, 0, 0);
}

void TListenedDraw::Draw() {
  if (FJob.OnStart) FJob.OnStart();
  if (Terminated()) return;
  const TPlotBytes bytes = TPlotBytes::Read(FJob.FileName);
  const bool looksStandard = bytes.Resolve(TDialect::Auto) == TDialect::Standard;
  if (looksStandard && FJob.AskDialect) {
    FPicture.AskDialect = true;
    return;
  }
  FPicture.Dialect = bytes.Resolve(FJob.Dialect);
  if (Terminated()) return;
  if (FPicture.Dialect == TDialect::Plotix) {
    // Over the picture shown so far, as the display draws the instrument's plots.
    FPicture.Picture = std::move(FJob.Shown);
    DrawInstrumentPlot(bytes, FPicture.Picture->Canvas(), FPicture.PenCycle, looksStandard);
    return;
  }
  auto plot = std::make_unique<TStandardPlot>(bytes, TPlotFrame::Extents);
  if (Terminated()) return;
  auto picture = std::make_unique<TBitmap>();
  picture->SetWidth(kPlotSize);
  picture->SetHeight(kPlotSize);
  // Stored before drawing, so a file cut short keeps what was drawn.
  FPicture.Plot = std::move(plot);
  FPicture.Picture = std::move(picture);
  try {
    FPicture.Plot->DrawFitted(FPicture.Picture->Canvas(), kPlotSize, kPlotSize, 0);
  } catch (const EInOutError& error) {
    // A file cut short is shown as far as it was drawn, then told.
    if (error.ErrorCode == ReadBeyondEndCode) {
      FPicture.Failure = std::current_exception();
      return;
    }
    FPicture.Picture.reset();
    FPicture.Plot.reset();
    throw;
  }
}
