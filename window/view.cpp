// The plot view of the window with "全体表示" on: a standard file drawn
// from its recording at the view's resolution, its pages, the plots of the
// run, a second file laid over it, and the window's remembered size.
#include <algorithm>
#include <string>

#include "platform/vcl/file_read.h"
#include "platform/vcl/forms.h"
#include "platform/win32/handles.h"
#include "plot/plot_view.h"
#include "settings/settings_texts.h"
#include "window/display_texts.h"
#include "window/main_form.h"
#include "window/texts.h"

namespace {

using settings_texts::Substitute;

// Whole pixels per plotter unit that the largest zoom shows at least.
constexpr double kUnitPixelsAtMaxZoom = 16;

std::string BaseNameOf(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Reading a plot frees about as much memory as its recording keeps (the
// recording's streams grow by doubling, the interpreter's own work), and
// the plot it replaces frees its recording. The allocator would keep all of
// it, and the window would go on holding the reading's peak.
void GiveBackFreedMemory() { HeapCompact(GetProcessHeap(), 0); }

}  // namespace

void TForm1::CreateView() {
  // Not among the stored components: the window's layout is the original's.
  FViewControl = std::make_unique<TZoomView>(nullptr);
  View1 = FViewControl.get();
  View1->SetParent(this);
  View1->SetVisible(false);
  View1->OnDrawArea = [this](TComponent*, TCanvas* canvas, const TViewArea& area) {
    ViewDrawArea(canvas, area);
  };
  struct TCommand {
    const char* Caption;
    const char* ShortCut;
    const char* Also;  // a second key combination, or nullptr
    std::function<void()> Run;
  };
  // clang-format off
  const TCommand commands[] = {
    {display_texts::ZoomInItemCaption,       "Ctrl++",    "Ctrl+=", [this] { View1->ZoomIn(); }},
    {display_texts::ZoomOutItemCaption,      "Ctrl+-",    nullptr,  [this] { View1->ZoomOut(); }},
    {display_texts::WholePageItemCaption,    "Ctrl+0",    nullptr,  [this] { View1->ShowWhole(); }},
    {display_texts::RealSizeItemCaption,     "Ctrl+1",    nullptr,  [this] { ZoomRealSize(); }},
    {display_texts::NextPageItemCaption,     "PgDown",    nullptr,  [this] { ShowViewPage(FViewPage + 1); }},
    {display_texts::PreviousPageItemCaption, "PgUp",      nullptr,  [this] { if (FViewPage > 0) ShowViewPage(FViewPage - 1); }},
    {display_texts::FirstPageItemCaption,    "Home",      nullptr,  [this] { ShowViewPage(0); }},
    {display_texts::LastPageItemCaption,     "End",       nullptr,  [this] { ShowViewPage(ViewPageCount() - 1); }},
    {display_texts::BackItemCaption,         "Alt+Left",  nullptr,  [this] { ShowRunPlot(-1); }},
    {display_texts::ForwardItemCaption,      "Alt+Right", nullptr,  [this] { ShowRunPlot(1); }},
    {display_texts::OverlayItemCaption,      "",          nullptr,  [this] { OverlayClick(this); }},
  };
  // clang-format on
  for (const TCommand& command : commands) {
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetCaption(display_texts::Tr(command.Caption));
    item->SetShortCut(command.ShortCut);
    if (command.Also != nullptr) item->AddShortCut(command.Also);
    const std::function<void()> run = command.Run;
    // Only while the view is shown: with the picture shown the keys do
    // what they always did.
    item->OnClick = [this, run](TComponent*) {
      if (ViewShown()) run();
    };
    FViewItemList.push_back(item.get());
    FViewItems.push_back(std::move(item));
  }
}

void TForm1::SetViewMenu(bool On) {
  if (On == FViewMenuOn) return;
  FViewMenuOn = On;
  // The window answers the shortcuts of the items the menu holds when set.
  SetPopupMenu(nullptr);
  for (TMenuItem* item : FViewItemList) {
    if (On) {
      FPopupMenu->Add(item);
    } else {
      FPopupMenu->Remove(item);
    }
  }
  SetPopupMenu(FPopupMenu.get());
}

bool TForm1::ViewShown() const { return FFitView && (FViewPlot != nullptr || FViewPlotix); }

std::size_t TForm1::ViewPageCount() const {
  if (FViewPlot) return FViewPlot->Pages().size();
  return FViewPlotix ? 1 : 0;
}

void TForm1::ViewDisplayed(std::unique_ptr<TStandardPlot> Plot, std::optional<TPlotBytes> Plotix,
                           std::int32_t PenCycleBefore, bool FromRun) {
  if (!FromRun) {
    // A new display goes to the end of the run's plots.
    FRunPlots.push_back(FDisplayedFile);
    if (FRunPlots.size() > kMaxRunPlots) FRunPlots.pop_front();
    FRunPlotShown = FRunPlots.size() - 1;
  }
  RemoveOverlay();
  // Only the view keeps the recording, and only while it is on.
  FViewPlot = FFitView ? std::move(Plot) : nullptr;
  FDisplayPenCycle = PenCycleBefore;
  FViewPlotix.reset();
  if (FFitView && Plotix) {
    FViewPlotix = std::move(Plotix);
    FViewPenCycle = PenCycleBefore;
  }
  FViewPage = 0;
  ShowViewOrImage();
  if (ViewShown()) View1->ShowWhole();
  GiveBackFreedMemory();
}

void TForm1::ShowViewOrImage() {
  if (FFitView && !FViewPlot && FDisplayedDialect == TDialect::Standard &&
      !FDisplayedFile.empty() && PlotFileName == FDisplayedFile) {
    // "全体表示" turned on after a standard display: read the file for the view.
    try {
      FViewPlot = std::make_unique<TStandardPlot>(FDisplayedFile, TPlotFrame::Extents);
      GiveBackFreedMemory();
    } catch (const EInOutError&) {
      FViewPlot.reset();  // the picture stays; the file went away
    }
    FViewPage = 0;
  }
  if (FFitView && !FViewPlot && !FViewPlotix && FDisplayedDialect == TDialect::Plotix &&
      !FDisplayedFile.empty() && PlotFileName == FDisplayedFile) {
    // The same for a file of the instrument's dialect, in the colours its
    // display gave it.
    try {
      FViewPlotix = TPlotBytes::Read(FDisplayedFile);
      FViewPenCycle = FDisplayPenCycle;
    } catch (const EInOutError&) {
      FViewPlotix.reset();
    }
    FViewPage = 0;
  }
  if (!FFitView) {
    FViewPlot.reset();
    FViewPlotix.reset();
    RemoveOverlay();
  }
  const bool view = ViewShown();
  View1->SetVisible(view);
  Image1->SetVisible(!view);
  if (view) {
    View1->Changed();
    ShowViewCaption();
  }
}

void TForm1::ShowViewCaption() {
  if (!ViewShown()) return;
  Label1->SetCaption(Substitute(display_texts::Tr(display_texts::PageOfPages),
                                {BaseNameOf(FDisplayedFile), std::to_string(FViewPage + 1),
                                 std::to_string(ViewPageCount())}));
  double scale = 0;  // view pixels per plotter unit at zoom 1
  if (FViewPlot) {
    const hpgl::Bounds& page = FViewPlot->Pages()[FViewPage];
    scale = hpgl::FitInto(page, View1->Width(), View1->Height(), kFitMargin).scale;
  } else {
    scale = PlotixViewScale();
  }
  View1->SetMaxZoom(std::max(100.0, scale > 0 ? kUnitPixelsAtMaxZoom / scale : 100.0));
}

void TForm1::ShowViewPage(std::size_t Page) {
  if (!ViewShown()) return;
  FViewPage = std::min(Page, ViewPageCount() - 1);
  View1->ShowWhole();
  View1->Changed();
  ShowViewCaption();
}

void TForm1::ViewDrawArea(TCanvas* Canvas, const TViewArea& Area) {
  if (FViewPlotix) {
    try {
      DrawPlotixView(*FViewPlotix, FViewPenCycle, Canvas, Area);
    } catch (const EInOutError&) {
      // Told when the file was displayed; drawn as far as it goes.
    } catch (const EConvertError&) {
    }
  }
  if (!FViewPlot) {
    if (FOverlayPlot) DrawPlotView(*FOverlayPlot, 0, Canvas, Area, kOverlayTint);
    return;
  }
  // A file cut short was told when it was displayed; it is drawn as far as it goes.
  const auto drawn = [](const std::function<void()>& draw) {
    try {
      draw();
    } catch (const EInOutError& error) {
      if (error.ErrorCode != ReadBeyondEndCode) throw;
    }
  };
  drawn([&] { DrawPlotView(*FViewPlot, FViewPage, Canvas, Area); });
  if (FOverlayPlot) {
    // Laid on the shown page's placement: the same plotter point falls on
    // the same pixel, as two plots of one instrument screen do.
    const hpgl::Bounds& page = FViewPlot->Pages()[FViewPage];
    drawn([&] { DrawPlotView(*FOverlayPlot, 0, Canvas, Area, kOverlayTint, &page); });
  }
}

void TForm1::ZoomRealSize() {
  if (!FViewPlot) {
    const double real = hpgl::kMillimetresPerUnit / 25.4 * ScreenPixelsPerInch();
    const double whole = PlotixViewScale();
    View1->SetZoom(whole > 0 ? real / whole : 1);
    return;
  }
  const hpgl::Bounds& page = FViewPlot->Pages()[FViewPage];
  View1->SetZoom(RealSizeZoom(page, View1->Width(), View1->Height(), ScreenPixelsPerInch()));
}

double TForm1::PlotixViewScale() const {
  TViewArea area;
  area.PictureWidth = View1->Width();
  area.PictureHeight = View1->Height();
  // A step of the instrument's x is a sixth of a bitmap pixel (its y a
  // fifth): x, the finer, sets the scale.
  return PlotixViewPlacement(area).Scale / 6;
}

void TForm1::ShowRunPlot(int Step) {
  if (FRunPlots.empty()) return;
  const long long to = static_cast<long long>(FRunPlotShown) + Step;
  if (to < 0 || to >= static_cast<long long>(FRunPlots.size())) return;
  FRunPlotShown = static_cast<std::size_t>(to);
  FShowingRunPlot = true;
  try {
    DisplayPlotFile(FRunPlots[FRunPlotShown]);
  } catch (...) {
    FShowingRunPlot = false;
    throw;
  }
  FShowingRunPlot = false;
}

void TForm1::OverlayClick(TComponent*) {
  OpenDialog1->Filter = AnsiString(texts::HpglFilter) + "|" + settings_texts::MoreHpglFilters;
  OpenDialog1->InitialDir = texts::DisplayFolder;
  if (!OpenDialog1->Execute()) return;
  OverlayPlotFile(OpenDialog1->FileName);
}

void TForm1::OverlayPlotFile(const AnsiString& FileName) {
  RemoveOverlay();
  {
    const TPlotBytes bytes = TPlotBytes::Read(FileName);
    if (bytes.Resolve(TDialect::Auto) != TDialect::Standard &&
        DisplaySettings().Dialect != TDialect::Standard) {
      throw Exception(
          Substitute(display_texts::Tr(display_texts::OverlayNeedsStandard), {FileName}));
    }
    FOverlayPlot = std::make_unique<TStandardPlot>(bytes, TPlotFrame::Extents);
  }
  GiveBackFreedMemory();
  FOverlayFile = FileName;
  View1->Changed();
}

void TForm1::RemoveOverlay() {
  if (!FOverlayPlot && FOverlayFile.empty()) return;
  FOverlayPlot.reset();
  FOverlayFile.clear();
  if (View1 != nullptr) View1->Changed();
}

void TForm1::RestoreWindowSize() {
  const TLineSettings settings = DisplaySettings();
  int width = settings.WindowWidth, height = settings.WindowHeight;
  if (width <= 0 || height <= 0) {
    const TRect screen = ScreenWorkArea();
    width = (screen.Right - screen.Left) * 2 / 3;
    height = (screen.Bottom - screen.Top) * 2 / 3;
    if (width <= 0 || height <= 0) return;
  }
  SetBounds(Left(), Top(), width, height);
  PlaceControls();
}

void TForm1::SaveWindowSize() {
  if (!FFitView) return;
  const int width = Width(), height = Height();
  const TLineSettingsLoad load = LoadLineSettings();
  // An unreadable file is replaced only when the user says so, never on the way out.
  if (load.Unreadable) return;
  if (load.Read.WindowWidth == width && load.Read.WindowHeight == height) return;
  TLineSettings settings = load.Read;
  settings.WindowWidth = width;
  settings.WindowHeight = height;
  try {
    SaveLineSettings(settings, LineSettingsPath(), false);
  } catch (const Exception&) {
    // The size is a convenience: a file that cannot be written keeps the last one.
  }
}
