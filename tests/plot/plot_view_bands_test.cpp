// The zoom view draws an area as two bands of rows on two threads: what it
// shows is, pixel for pixel, what one drawing of the whole area onto one
// canvas shows, whatever crosses the band's edge (wide lines, dashes thin
// and wide, labels, fills, hatching), at any zoom and place, split at the
// middle or where the drawings before balanced the threads; a pan's narrow
// strip is drawn in one; labels in more styles than the stamps kept for
// them; and what a band's drawing raises reaches the caller of Render.
#include <gtest/gtest.h>
#include <time.h>

#include <climits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/zoom_view.h"
#include "plot/plot_view.h"

namespace {

// Everything crosses the middle row of the page, where the view's whole
// area is split: traces of short wide segments, a wide dashed line, thin
// dashes, large and turned labels, a filled wedge, a hatched rectangle, a
// circle, a wide line along the very row of the split.
const std::string kAcrossTheMiddle =
    "IN;SP1;PU0,0;PD9000,0,9000,7000,0,7000,0,0;"
    "PW1.2;PU500,2500;PD700,3900,900,3100,1100,3800,1300,3200,1500,4100,1700,2900;"
    "PW0.7;LT2,3;PU2000,1000;PD2600,6000;PU200,1800;PD8800,5300;LT;"
    "PW0;LT2,2;PU1500,800;PD5200,6300;PU300,2100;PD8500,5100;PU3000,1500;PD3100,6500;"
    "LT2,10;PU200,2500;PD8700,4700;PU300,4300;PD8600,2900;PU1200,2000;PD7000,5200;LT;"
    "SI0.9,1.4;PU3500,3300;LBAcross 8Bg\x03;DI1,1;PU6000,2800;LBTurned\x03;DI;"
    "SP2;PU5000,3500;WG1500,30,120;"
    "SP3;FT3,120,45;PU6500,2600;RA8200,4400;FT1;"
    "PU7300,3500;PW0.5;CI900;"
    "PW2;PU1000,3500;PD8000,3500;";

struct DrawCall {
  TViewArea Area;
  std::thread::id Thread;
};

class PlotViewBands : public ::testing::Test {
 protected:
  PlotViewBands()
      : Plot(TPlotBytes("across.plt", std::vector<std::uint8_t>(kAcrossTheMiddle.begin(),
                                                                kAcrossTheMiddle.end())),
             TPlotFrame::Extents) {
    Form = new TForm(Application);
    Form->SetBounds(0, 0, 700, 520);
    View = new TZoomView(Form);
    View->SetBounds(0, 0, 600, 401);  // an odd height: bands of 200 and 201 rows
    View->OnDrawArea = [this](TComponent*, TCanvas* canvas, const TViewArea& area) {
      {
        const std::lock_guard<std::mutex> hold(Lock);
        Calls.push_back({area, std::this_thread::get_id()});
      }
      DrawPlotView(*Drawn, 0, canvas, area);
    };
    Form->Show();
    Application->ProcessMessages();
  }
  ~PlotViewBands() override { delete Form; }

  // Draws what the view shows afresh, and the same area in one drawing.
  void RenderAndDrawWhole(TBitmap& whole) {
    Calls.clear();
    View->Changed();
    View->Render();
    ASSERT_FALSE(Calls.empty());
    TViewArea area = Calls.front().Area;
    area.KeptTop = 0;
    area.KeptBottom = INT_MAX;
    whole.SetWidth(area.Width);
    whole.SetHeight(area.Height);
    DrawPlotView(*Drawn, 0, whole.Canvas(), area);
  }

  // The last drawing's two bands share the area's rows, the upper drawn on
  // this thread, the lower on another: where they meet.
  int ExpectTwoBands() {
    EXPECT_EQ(Calls.size(), 2u);
    if (Calls.size() != 2) return -1;
    const DrawCall& upper = Calls[0].Area.KeptTop == 0 ? Calls[0] : Calls[1];
    const DrawCall& lower = &upper == &Calls[0] ? Calls[1] : Calls[0];
    EXPECT_EQ(upper.Area.KeptTop, 0);
    EXPECT_EQ(upper.Area.KeptBottom, lower.Area.KeptTop);
    EXPECT_EQ(lower.Area.KeptBottom, upper.Area.Height);
    EXPECT_GT(upper.Area.KeptBottom, 0);
    EXPECT_LT(lower.Area.KeptTop, lower.Area.Height);
    EXPECT_EQ(upper.Thread, std::this_thread::get_id());
    EXPECT_NE(lower.Thread, std::this_thread::get_id());
    return lower.Area.KeptTop;
  }

  // Spends so many milliseconds of this thread's processor time (which the
  // view measures), however busy the machine.
  static void SpinProcessor(int ms) {
    const auto spent = [] {
      timespec now{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const double until = spent() + ms;
    volatile unsigned sink = 0;
    while (spent() < until) sink = sink + 1;
  }

  static int Differences(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
      for (int x = 0; x < a.Width(); ++x) count += a.Pixel(x, y) != b.Pixel(x, y);
    }
    return count;
  }
  static int Ink(const TBitmap& a) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
      for (int x = 0; x < a.Width(); ++x) count += a.Pixel(x, y) != clWhite;
    }
    return count;
  }

  TStandardPlot Plot;
  const TStandardPlot* Drawn = &Plot;  // what the view draws
  TForm* Form = nullptr;
  TZoomView* View = nullptr;
  std::mutex Lock;
  std::vector<DrawCall> Calls;
};

TEST_F(PlotViewBands, TwoBandsOnTwoThreadsShowWhatOneDrawingShows) {
  struct Case {
    const char* title;
    double zoom;
    int scrollX, scrollY;  // after the zoom
  };
  const Case cases[] = {
      {"whole page", 1, 0, 0},
      {"zoomed about the centre", 3, 0, 0},
      {"zoomed, moved by odd steps", 2.7, -113, 37},
      {"zoomed far, the split on a wide line", 9.3, 401, -5},
      {"zoomed out", 0.6, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    View->SetZoom(c.zoom);
    View->ScrollBy(c.scrollX, c.scrollY);
    TBitmap whole;
    RenderAndDrawWhole(whole);
    const TBitmap& shown = *View->Shown();
    EXPECT_GT(Ink(shown), 1000);
    EXPECT_EQ(Differences(shown, whole), 0);
    // The upper band on this thread, the lower on another.
    ExpectTwoBands();
  }
}

TEST_F(PlotViewBands, AnAreaDrawnAgainIsSplitWhereItsBandsTookEqualTime) {
  // The upper half costs more: the split moves up, and the bands still show
  // what one drawing shows.
  struct Case {
    const char* title;
    double zoom;
    int upperSpinMs;
  };
  const Case cases[] = {
      {"whole page, the upper half dearer", 1, 60},
      {"zoomed, the upper half dearer", 4, 60},
      {"zoomed, as the plot costs", 2.7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    View->OnDrawArea = [this, &c](TComponent*, TCanvas* canvas, const TViewArea& area) {
      {
        const std::lock_guard<std::mutex> hold(Lock);
        Calls.push_back({area, std::this_thread::get_id()});
      }
      if (area.KeptTop == 0) SpinProcessor(c.upperSpinMs);
      DrawPlotView(Plot, 0, canvas, area);
    };
    // A new area (another shown in between): split at the middle row.
    View->SetZoom(c.zoom * 1.5);
    View->Render();
    View->SetZoom(c.zoom);
    Calls.clear();
    View->Render();
    const int height = View->Shown()->Height();
    EXPECT_EQ(ExpectTwoBands(), height / 2);
    for (int drawing = 0; drawing < 3; ++drawing) {
      TBitmap whole;
      RenderAndDrawWhole(whole);
      EXPECT_EQ(Differences(*View->Shown(), whole), 0);
      const int split = ExpectTwoBands();
      if (c.upperSpinMs > 0) {
        EXPECT_LT(split, height / 2);
      }
    }
  }
}

TEST_F(PlotViewBands, LabelsInMoreStylesThanTheStampsKeptShowWhatOneDrawingShows) {
  // Labels of 16 characters in 320 sizes: more stamps than one set keeps,
  // so that new sets are begun while both bands set labels from the last.
  std::string labels = "IN;SP1;";
  for (int i = 0; i < 320; ++i) {
    const double height = 0.1 + 0.001 * i;
    labels += "SI" + std::to_string(0.6 * height) + "," + std::to_string(height) + ";PU" +
              std::to_string(i % 8 * 1200) + "," + std::to_string(i / 8 * 200) +
              ";LB0123456789ABCDEF\x03";
  }
  const TStandardPlot plot(
      TPlotBytes("sizes.plt", std::vector<std::uint8_t>(labels.begin(), labels.end())),
      TPlotFrame::Extents);
  Drawn = &plot;
  // Twice: the stamps made, then found.
  for (int drawing = 0; drawing < 2; ++drawing) {
    SCOPED_TRACE(drawing);
    TBitmap whole;
    RenderAndDrawWhole(whole);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(Ink(*View->Shown()), 1000);
    EXPECT_EQ(Differences(*View->Shown(), whole), 0);
    ExpectTwoBands();
  }
}

TEST_F(PlotViewBands, APansStripIsDrawnInOneOnThisThread) {
  View->SetZoom(4);
  View->Render();
  Calls.clear();
  View->ScrollBy(TZoomView::kArrowStep, 0);
  View->Render();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Area.Width, TZoomView::kArrowStep);
  EXPECT_EQ(Calls[0].Area.KeptTop, 0);
  EXPECT_EQ(Calls[0].Area.KeptBottom, Calls[0].Area.Height);
  EXPECT_EQ(Calls[0].Thread, std::this_thread::get_id());
}

TEST_F(PlotViewBands, WhatABandRaisesReachesRendersCaller) {
  struct Case {
    const char* title;
    bool upperRaises, lowerRaises;
    const char* raised;
  };
  const Case cases[] = {
      {"the lower band, on the other thread", false, true, "lower"},
      {"the upper band", true, false, "upper"},
      {"both: the upper's", true, true, "upper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    View->OnDrawArea = [&c](TComponent*, TCanvas* canvas, const TViewArea& area) {
      // Each band is drawn before it raises, as a plot cut short is.
      canvas->Brush()->Color = clBlack;
      canvas->FillRect(TRect{0, 0, area.Width, area.Height});
      const bool upper = area.KeptTop == 0;
      if (upper ? c.upperRaises : c.lowerRaises) throw Exception(upper ? "upper" : "lower");
    };
    View->Changed();
    try {
      View->Render();
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.raised);
    }
    const TBitmap& shown = *View->Shown();
    EXPECT_EQ(Ink(shown), shown.Width() * shown.Height());
  }
}

}  // namespace
