// The picture of a listened plot, drawn on a thread of its own so that the
// main thread goes on reading the port meanwhile.
//
// The thread reads the stored file, chooses its dialect as the display does
// (plot/plot_file.h) and draws it onto a bitmap of its own: the instrument's
// dialect over a copy of the picture shown before, with a copy of the
// window's pen cycle; a standard file fitted into a white bitmap, its
// recording kept for the plot view. It touches no widget, no clipboard and
// nothing of the window: the window takes the finished picture on the main
// thread, when the thread has posted it the message it was given.
//
// Contracts:
// - Start once; Done() turns true when the picture (or its failure) is
//   ready, and the message is posted right after. Take() the picture only
//   when Done().
// - A file that looks standard while AskDialect is set is not drawn: the
//   picture comes back with AskDialect set and nothing else, so that the
//   user is asked before it is drawn.
// - Terminate() before the picture is ready ends the draw at its next step
//   (after the read, after the interpretation); destroying the object waits
//   for the thread.
// - What the reading or the drawing raises comes back in Failure: with no
//   Picture when nothing was drawn, with the picture drawn so far when the
//   file was cut short, as the display shows it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/vcl/graphics.h"
#include "platform/vcl/thread.h"
#include "plot/plot_file.h"

struct TListenedPicture {
  AnsiString FileName;
  // The file looks standard and the user was never asked: not drawn.
  bool AskDialect = false;
  TDialect Dialect = TDialect::Plotix;
  std::unique_ptr<TBitmap> Picture;     // kPlotSize square
  std::int32_t PenCycle = 0;            // after the draw
  std::unique_ptr<TStandardPlot> Plot;  // a standard file's recording
  std::exception_ptr Failure;
};

class TListenedDraw : public TThread {
 public:
  struct TJob {
    AnsiString FileName;
    TDialect Dialect = TDialect::Plotix;  // of the settings
    bool AskDialect = false;
    std::unique_ptr<TBitmap> Shown;  // the picture so far, drawn over in Plotix
    std::int32_t PenCycle = 0;
    // Told on the drawing thread before the file is read.
    std::function<void()> OnStart;
  };

  // Starts drawing; `Window` gets `Message` when the picture is ready.
  TListenedDraw(TJob Job, HWND Window, UINT Message);
  ~TListenedDraw() override;

  bool Done() const { return FDone.load(std::memory_order_acquire); }
  TListenedPicture Take();

 protected:
  void Execute() override;

 private:
  void Draw();

  TJob FJob;
  HWND FWindow;
  UINT FMessage;
  TListenedPicture FPicture;
  std::atomic<bool> FDone{false};
};
