#include "plot/plot_file.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hpgl/byte_source.h"
#include "hpgl/standard_interpreter.h"
#include "hpgl/standard_reader.h"
#include "platform/vcl/runtime.h"
#include "plot/canvas_sink.h"
#include "plot/hpgl_renderer.h"

namespace {

// Runs the file through the standard reader and an interpreter drawing into
// `sink`; true when the file ended inside an instruction.
// `watch` hears which interpreter runs (for the page's P1/P2).
bool Interpret(const TPlotBytes& plot, hpgl::Sink& sink, TPlotFrame frame,
               const hpgl::standard::Interpreter** watch = nullptr) {
  hpgl::standard::Interpreter::Options options;
  options.clipToPage = frame == TPlotFrame::Page;
  hpgl::standard::Interpreter interpreter(sink, options);
  if (watch != nullptr) *watch = &interpreter;
  hpgl::standard::Reader reader([&](const hpgl::standard::Command& c) { interpreter.Execute(c); });
  hpgl::MemorySource source(plot.Bytes());
  for (std::span<const std::uint8_t> bytes = source.Next(); !bytes.empty(); bytes = source.Next()) {
    reader.Feed(bytes);
  }
  const bool truncated = reader.Finish();
  interpreter.Finish();
  if (watch != nullptr) *watch = nullptr;
  return truncated;
}

// The P1/P2 box on the unturned page.
hpgl::Bounds PageBox(const hpgl::standard::PageState& state) {
  const auto physical = [&](hpgl::Point p) -> hpgl::Point {
    const double w = state.pageWidth, h = state.pageHeight;
    switch (state.rotation) {
      case 90: return {w - p.y, p.x};
      case 180: return {w - p.x, h - p.y};
      case 270: return {p.y, h - p.x};
      default: return p;
    }
  };
  const hpgl::Point a = physical(state.p1), b = physical(state.p2);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Measures the pages, and notes the P1/P2 box of each page as it ends.
class MeasuringSink : public hpgl::BoundsSink {
 public:
  const hpgl::standard::Interpreter* Interpreter = nullptr;
  std::vector<hpgl::Bounds> PageBoxes;
  void EndPage() override {
    hpgl::BoundsSink::EndPage();
    if (Interpreter != nullptr) PageBoxes.push_back(PageBox(Interpreter->State()));
  }

  // The box of each page by the frame; at least one.
  std::vector<hpgl::Bounds> Boxes(TPlotFrame frame) const {
    const hpgl::Bounds initial = PageBox(hpgl::standard::PageState{});
    std::vector<hpgl::Bounds> boxes;
    const std::vector<std::optional<hpgl::Bounds>> pages = Pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (frame == TPlotFrame::Page && i < PageBoxes.size()) {
        boxes.push_back(PageBoxes[i]);
      } else {
        boxes.push_back(pages[i].value_or(initial));
      }
    }
    if (boxes.empty()) boxes.push_back(initial);
    if (boxes.size() > kMaxPlotPages) boxes.resize(kMaxPlotPages);
    return boxes;
  }
};

// Sends every operation both to the measure and to the recording, the
// recording only up to the end of page kMaxPlotPages, the last one drawn.
// (Each gets the call as it came: the measure's own Polyline must not reach
// the recording as LineTos.)
class MeasureAndRecordSink : public hpgl::Sink {
 public:
  MeasureAndRecordSink(hpgl::Sink& measure, hpgl::Sink& record) : FA(measure), FB(record) {}
  void SetPenColor(hpgl::Color color) override {
    FA.SetPenColor(color);
    if (FRecord) FB.SetPenColor(color);
  }
  void SetPenWidth(double width) override {
    FA.SetPenWidth(width);
    if (FRecord) FB.SetPenWidth(width);
  }
  void SetDash(const hpgl::Dash& dash) override {
    FA.SetDash(dash);
    if (FRecord) FB.SetDash(dash);
  }
  void MoveTo(hpgl::Point to) override {
    FA.MoveTo(to);
    if (FRecord) FB.MoveTo(to);
  }
  void LineTo(hpgl::Point to) override {
    FA.LineTo(to);
    if (FRecord) FB.LineTo(to);
  }
  void Polyline(std::span<const hpgl::Point> points) override {
    FA.Polyline(points);
    if (FRecord) FB.Polyline(points);
  }
  void Dot(hpgl::Point at) override {
    FA.Dot(at);
    if (FRecord) FB.Dot(at);
  }
  void FillPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule) override {
    FA.FillPolygon(rings, rule);
    if (FRecord) FB.FillPolygon(rings, rule);
  }
  void HatchPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule,
                    const hpgl::Hatch& hatch) override {
    FA.HatchPolygon(rings, rule, hatch);
    FB.HatchPolygon(rings, rule, hatch);
  }
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override {
    FA.Text(at, utf8, style);
    if (FRecord) FB.Text(at, utf8, style);
  }
  void EndPage() override {
    FA.EndPage();
    if (FRecord) FB.EndPage();
    if (++FPagesEnded >= kMaxPlotPages) FRecord = false;
  }

 private:
  hpgl::Sink& FA;
  hpgl::Sink& FB;
  bool FRecord = true;  // false past the last page drawn
  std::size_t FPagesEnded = 0;
};

// Hands each page on to its own canvas and placement. The pen's colour, width
// and dash are sent once and hold across pages, so they are kept here and
// sent again to each page's canvas.
class PagedSink : public hpgl::Sink {
 public:
  explicit PagedSink(const TBeginPage& beginPage) : FBeginPage(beginPage) {}
  ~PagedSink() override { Close(); }

  // Begins the first page if none was (a file that draws nothing still has
  // its blank page).
  void BeginIfNone() {
    if (FPage == 0) Current();
  }

  void SetPenColor(hpgl::Color color) override {
    FColor = color;
    if (FTint) return;
    if (hpgl::Sink* s = Open()) s->SetPenColor(color);
  }
  void SetPenWidth(double width) override {
    FWidth = width;
    if (hpgl::Sink* s = Open()) s->SetPenWidth(width);
  }
  void SetDash(const hpgl::Dash& dash) override {
    FDash = dash;
    if (hpgl::Sink* s = Open()) s->SetDash(dash);
  }
  void MoveTo(hpgl::Point to) override {
    if (hpgl::Sink* s = Current()) s->MoveTo(to);
  }
  void LineTo(hpgl::Point to) override {
    if (hpgl::Sink* s = Current()) s->LineTo(to);
  }
  void Polyline(std::span<const hpgl::Point> points) override {
    if (hpgl::Sink* s = Current()) s->Polyline(points);
  }
  void Dot(hpgl::Point at) override {
    if (hpgl::Sink* s = Current()) s->Dot(at);
  }
  void FillPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule) override {
    if (hpgl::Sink* s = Current()) s->FillPolygon(rings, rule);
  }
  // Whole, so that the page's canvas decides by its resolution.
  void HatchPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule,
                    const hpgl::Hatch& hatch) override {
    if (hpgl::Sink* s = Current()) s->HatchPolygon(rings, rule, hatch);
  }
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override {
    if (hpgl::Sink* s = Current()) s->Text(at, utf8, style);
  }
  void EndPage() override {
    Current();  // a page that only set the pen is still a page
    Close();
    FBegun = false;
  }

 private:
  // The sink of the page in progress, nullptr when it is not drawn or none
  // is begun.
  hpgl::Sink* Open() { return FBegun ? FTransform.get() : nullptr; }
  hpgl::Sink* Current() {
    if (!FBegun) {
      FBegun = true;
      // Pages past the last one drawn are not begun.
      const TPageTarget target = FPage < kMaxPlotPages ? FBeginPage(FPage) : TPageTarget{};
      ++FPage;
      if (target.Canvas != nullptr) {
        FCanvas = std::make_unique<TCanvasSink>(target.Canvas, TCanvasSink::TUnits::Fine);
        FTransform = std::make_unique<hpgl::TransformSink>(*FCanvas, target.Placement);
        FTint = target.Tint;
        if (FTint) {
          FTransform->SetPenColor(*FTint);
        } else if (FColor) {
          FTransform->SetPenColor(*FColor);
        }
        if (FWidth) FTransform->SetPenWidth(*FWidth);
        if (FDash) FTransform->SetDash(*FDash);
      }
    }
    return FTransform.get();
  }
  void Close() {
    FTransform.reset();
    FCanvas.reset();  // draws what it gathered
  }

  const TBeginPage& FBeginPage;
  std::size_t FPage = 0;
  bool FBegun = false;
  std::unique_ptr<TCanvasSink> FCanvas;
  std::unique_ptr<hpgl::TransformSink> FTransform;
  std::optional<hpgl::Color> FColor;
  std::optional<hpgl::Color> FTint;  // of the page in progress
  std::optional<double> FWidth;
  std::optional<hpgl::Dash> FDash;
};

}  // namespace

TDialect ResolveDialect(const AnsiString& FileName, TDialect asked) {
  if (asked != TDialect::Auto) return asked;
  return TPlotBytes::Read(FileName).Resolve(asked);
}

TStandardPlot::TStandardPlot(const AnsiString& FileName, TPlotFrame Frame,
                             std::size_t RecordingLimit)
    : TStandardPlot(TPlotBytes::Read(FileName), Frame, RecordingLimit) {}

TStandardPlot::TStandardPlot(const TPlotBytes& Plot, TPlotFrame Frame, std::size_t RecordingLimit)
    : FFileName(Plot.FileName()), FFrame(Frame), FRecording(RecordingLimit) {
  FRecording.ExpectInput(Plot.Bytes().size());
  MeasuringSink measure;
  MeasureAndRecordSink both(measure, FRecording);
  FTruncated = Interpret(Plot, both, Frame, &measure.Interpreter);
  FPages = measure.Boxes(Frame);
  FPagesInFile = std::max(measure.Pages().size(), FPages.size());
  if (!Recorded()) FPlot = Plot;
}

void TStandardPlot::Draw(const TBeginPage& beginPage) const { Replay(beginPage, nullptr); }

void TStandardPlot::Replay(const TBeginPage& beginPage, const hpgl::Bounds* cull) const {
  if (!Recorded()) {
    DrawStandardPlot(*FPlot, FFrame, beginPage);
    return;
  }
  {
    PagedSink sink(beginPage);
    if (cull != nullptr) {
      FRecording.Replay(sink, *cull);
    } else {
      FRecording.Replay(sink);
    }
    sink.BeginIfNone();
  }
  if (FTruncated) TPlotBytes::FailReadBeyondEnd(FFileName);
}

void TStandardPlot::DrawPart(std::size_t Page, const TPageTarget& Target) const {
  const auto begin = [&](std::size_t page) { return page == Page ? Target : TPageTarget{}; };
  const hpgl::Placement& at = Target.Placement;
  if (!Target.Visible || !(std::fabs(at.scale) > 0) || !std::isfinite(at.scale)) {
    Draw(begin);
    return;
  }
  // The part in plotter units (y upward), a few pixels wider: the canvas
  // draws a thin line one pixel wide however thin its pen.
  constexpr double kPixels = 4;
  const hpgl::Bounds& v = *Target.Visible;
  const double xa = (v.x1 - kPixels - at.offsetX) / at.scale;
  const double xb = (v.x2 + kPixels - at.offsetX) / at.scale;
  const double ya = (at.offsetY - v.y1 + kPixels) / at.scale;
  const double yb = (at.offsetY - v.y2 - kPixels) / at.scale;
  const hpgl::Bounds cull{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
  Replay(begin, &cull);
}

void TStandardPlot::DrawFitted(TCanvas* Canvas, int Width, int Height, std::size_t Page) const {
  Draw([&](std::size_t page) {
    TPageTarget target;
    if (page == Page && page < FPages.size()) {
      target.Canvas = Canvas;
      target.Placement = hpgl::FitInto(FPages[page], Width, Height, kFitMargin);
    }
    return target;
  });
}

std::vector<hpgl::Bounds> MeasureStandardPlot(const AnsiString& FileName, TPlotFrame Frame) {
  return TStandardPlot(FileName, Frame, 0).Pages();
}

void DrawStandardPlot(const AnsiString& FileName, TPlotFrame Frame, const TBeginPage& beginPage) {
  DrawStandardPlot(TPlotBytes::Read(FileName), Frame, beginPage);
}

void DrawStandardPlot(const TPlotBytes& Plot, TPlotFrame Frame, const TBeginPage& beginPage) {
  bool truncated = false;
  {
    PagedSink sink(beginPage);
    truncated = Interpret(Plot, sink, Frame);
    // No page ended: the file drew nothing, and has its blank page.
    sink.BeginIfNone();
  }
  if (truncated) Plot.FailReadBeyondEnd();
}

TDialect DrawPlotFile(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen,
                      std::int32_t& PenCycle, int Width, int Height, const TPlotView& View) {
  return DrawPlotFile(TPlotBytes::Read(FileName), Canvas, ToScreen, PenCycle, Width, Height, View);
}

TDialect DrawPlotFile(const TPlotBytes& Plot, TCanvas* Canvas, bool ToScreen,
                      std::int32_t& PenCycle, int Width, int Height, const TPlotView& View) {
  const TDialect dialect = Plot.Resolve(View.Dialect);
  if (dialect == TDialect::Plotix) {
    DrawHpgl(Plot, Canvas, ToScreen, PenCycle);
    return dialect;
  }
  TStandardPlot(Plot, View.Frame).DrawFitted(Canvas, Width, Height, View.Page);
  return dialect;
}
