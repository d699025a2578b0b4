#include "plot/plot_file.h"

#include <algorithm>
#include <memory>

#include "hpgl/dialect_detect.h"
#include "hpgl/standard_interpreter.h"
#include "hpgl/standard_reader.h"
#include "platform/vcl/runtime.h"
#include "plot/canvas_sink.h"
#include "plot/file_source.h"
#include "plot/hpgl_renderer.h"

namespace {

// Opens the file for reading, hands it to `use` and closes it on every way
// out; the first error is the one that goes on.
template <typename Use>
void WithFile(const AnsiString& name, Use use) {
  TByteFile file;
  AssignFile(file, name);
  Reset(file, fmOpenRead);
  try {
    use(file);
  } catch (...) {
    try {
      CloseFile(file);
    } catch (...) {
      // the first error is the one to report
    }
    throw;
  }
  CloseFile(file);
}

// Runs the file through the standard reader and an interpreter drawing into
// `sink`; true when the file ended inside an instruction.
// `watch` hears which interpreter runs (for the page's P1/P2).
bool Interpret(TByteFile& file, hpgl::Sink& sink, TPlotFrame frame,
               const hpgl::standard::Interpreter** watch = nullptr) {
  hpgl::standard::Interpreter::Options options;
  options.clipToPage = frame == TPlotFrame::Page;
  hpgl::standard::Interpreter interpreter(sink, options);
  if (watch != nullptr) *watch = &interpreter;
  hpgl::standard::Reader reader([&](const hpgl::standard::Command& c) { interpreter.Execute(c); });
  TFileSource source(file);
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
    return boxes;
  }
};

// Sends every operation both to the measure and to the recording. (Each gets
// the call as it came: the measure's own Polyline must not reach the
// recording as LineTos.)
class MeasureAndRecordSink : public hpgl::Sink {
 public:
  MeasureAndRecordSink(hpgl::Sink& measure, hpgl::Sink& record) : FA(measure), FB(record) {}
  void SetPenColor(hpgl::Color color) override {
    FA.SetPenColor(color);
    FB.SetPenColor(color);
  }
  void SetPenWidth(double width) override {
    FA.SetPenWidth(width);
    FB.SetPenWidth(width);
  }
  void SetDash(const hpgl::Dash& dash) override {
    FA.SetDash(dash);
    FB.SetDash(dash);
  }
  void MoveTo(hpgl::Point to) override {
    FA.MoveTo(to);
    FB.MoveTo(to);
  }
  void LineTo(hpgl::Point to) override {
    FA.LineTo(to);
    FB.LineTo(to);
  }
  void Polyline(std::span<const hpgl::Point> points) override {
    FA.Polyline(points);
    FB.Polyline(points);
  }
  void Dot(hpgl::Point at) override {
    FA.Dot(at);
    FB.Dot(at);
  }
  void FillPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule) override {
    FA.FillPolygon(rings, rule);
    FB.FillPolygon(rings, rule);
  }
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override {
    FA.Text(at, utf8, style);
    FB.Text(at, utf8, style);
  }
  void EndPage() override {
    FA.EndPage();
    FB.EndPage();
  }

 private:
  hpgl::Sink& FA;
  hpgl::Sink& FB;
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
      const TPageTarget target = FBeginPage(FPage++);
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

std::optional<TDialect> DialectNamed(const std::string& name) {
  if (name == "plotix") return TDialect::Plotix;
  if (name == "standard") return TDialect::Standard;
  if (name == "auto") return TDialect::Auto;
  return std::nullopt;
}

const char* DialectName(TDialect dialect) {
  switch (dialect) {
    case TDialect::Standard: return "standard";
    case TDialect::Auto: return "auto";
    default: return "plotix";
  }
}

TDialect ResolveDialect(const AnsiString& FileName, TDialect asked) {
  if (asked != TDialect::Auto) return asked;
  std::vector<std::uint8_t> head(hpgl::kDialectHeadBytes);
  std::size_t size = 0;
  WithFile(FileName, [&](TByteFile& file) {
    for (std::size_t n = 1; n > 0 && size < head.size(); size += n) {
      n = BlockRead(file, head.data() + size, head.size() - size);
    }
  });
  head.resize(size);
  return hpgl::LooksStandard(head) ? TDialect::Standard : TDialect::Plotix;
}

TStandardPlot::TStandardPlot(const AnsiString& FileName, TPlotFrame Frame,
                             std::size_t RecordingLimit)
    : FFileName(FileName), FFrame(Frame), FRecording(RecordingLimit) {
  MeasuringSink measure;
  MeasureAndRecordSink both(measure, FRecording);
  WithFile(FileName, [&](TByteFile& file) {
    FTruncated = Interpret(file, both, Frame, &measure.Interpreter);
  });
  FPages = measure.Boxes(Frame);
}

void TStandardPlot::Draw(const TBeginPage& beginPage) const {
  if (!Recorded()) {
    DrawStandardPlot(FFileName, FFrame, beginPage);
    return;
  }
  {
    PagedSink sink(beginPage);
    FRecording.Replay(sink);
    sink.BeginIfNone();
  }
  if (FTruncated) {
    TByteFile file;
    AssignFile(file, FFileName);
    FailReadBeyondEnd(file);
  }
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
  WithFile(FileName, [&](TByteFile& file) {
    bool truncated = false;
    {
      PagedSink sink(beginPage);
      truncated = Interpret(file, sink, Frame);
      // No page ended: the file drew nothing, and has its blank page.
      sink.BeginIfNone();
    }
    if (truncated) FailReadBeyondEnd(file);
  });
}

TDialect DrawPlotFile(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen,
                      std::int32_t& PenCycle, int Width, int Height, const TPlotView& View) {
  const TDialect dialect = ResolveDialect(FileName, View.Dialect);
  if (dialect == TDialect::Plotix) {
    DrawHpgl(FileName, Canvas, ToScreen, PenCycle);
    return dialect;
  }
  TStandardPlot(FileName, View.Frame).DrawFitted(Canvas, Width, Height, View.Page);
  return dialect;
}
