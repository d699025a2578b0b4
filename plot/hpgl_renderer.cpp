#include "plot/hpgl_renderer.h"

#include <cmath>
#include <vector>

#include "hpgl/byte_source.h"
#include "hpgl/read_error.h"
#include "platform/vcl/runtime.h"
#include "platform/vcl/sjis.h"
#include "plot/canvas_sink.h"

std::int32_t PenCycle = 0;

const TColor PenCycleColors[PenCycleLength] = {clBlue, clLime, clRed, clTeal, clOlive};

namespace {

// The label's bytes come from the instrument in code page 932; the canvas
// takes Unicode text (UTF-8). Bytes that are no character of the code page
// show as U+FFFD. This is the one place where they are decoded.
std::string LabelForCanvas(const std::string& bytes) { return SjisToUtf8(bytes); }

// A number field that the library refused, as the run-time library's
// conversion refuses it.
[[noreturn]] void RaiseConvertError(const std::string& field) {
  StrToInt(field);  // raises: the field is empty or out of range
  throw EConvertError("'" + field + "' is not a valid integer value");
}

// The library's errors as the run-time library raises them.
[[noreturn]] void RaiseAsRuntime(const hpgl::ReadError& error, const TPlotBytes& plot) {
  if (error.kind == hpgl::ReadError::kEndsInsideCommand) plot.FailReadBeyondEnd();
  RaiseConvertError(error.field);
}

void DrawCommands(const TPlotBytes& plot, hpgl::plotix::Interpreter& interpreter) {
  hpgl::MemorySource source(plot.Bytes());
  hpgl::plotix::Reader reader(source);
  try {
    hpgl::plotix::Run(reader, interpreter);
  } catch (const hpgl::ReadError& error) {
    RaiseAsRuntime(error, plot);
  }
}

// Hands the screen bitmap's drawing on to a canvas where the bitmap is
// shown enlarged: points moved and scaled, labels' font scaled.
class ScaledSink : public hpgl::Sink {
 public:
  ScaledSink(hpgl::Sink& out, double scale, double offsetX, double offsetY)
      : FOut(out), FScale(scale), FOffsetX(offsetX), FOffsetY(offsetY) {}

  void SetPenColor(hpgl::Color color) override { FOut.SetPenColor(color); }
  void SetPenWidth(double width) override { FOut.SetPenWidth(width); }
  void SetDash(const hpgl::Dash& dash) override { FOut.SetDash(dash); }
  void MoveTo(hpgl::Point to) override { FOut.MoveTo(Map(to)); }
  void LineTo(hpgl::Point to) override { FOut.LineTo(Map(to)); }
  void FillPolygon(std::span<const std::vector<hpgl::Point>>, hpgl::FillRule) override {}
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override {
    hpgl::TextStyle scaled = style;
    scaled.height *= FScale;
    FOut.Text(Map(at), utf8, scaled);
  }

 private:
  hpgl::Point Map(hpgl::Point p) const {
    return {FOffsetX + FScale * p.x, FOffsetY + FScale * p.y};
  }
  hpgl::Sink& FOut;
  double FScale, FOffsetX, FOffsetY;
};

}  // namespace

bool IsDigits(const AnsiString& Text) { return hpgl::plotix::IsDigits(Text); }

bool ReadNumberPair(const AnsiString& Text, std::int32_t& Position, std::int32_t& X,
                    std::int32_t& Y) {
  try {
    return hpgl::plotix::ReadNumberPair(Text, Position, X, Y);
  } catch (const hpgl::ReadError& error) {
    RaiseConvertError(error.field);
  }
}

void DrawHpgl(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen) {
  DrawHpgl(FileName, Canvas, ToScreen, PenCycle);
}

void DrawHpgl(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen,
              std::int32_t& PenCycleOfCaller) {
  DrawHpgl(TPlotBytes::Read(FileName), Canvas, ToScreen, PenCycleOfCaller);
}

void DrawHpgl(const TPlotBytes& Plot, TCanvas* Canvas, bool ToScreen,
              std::int32_t& PenCycleOfCaller) {
  const hpgl::plotix::Output& output = ToScreen ? hpgl::plotix::kScreen : hpgl::plotix::kPrinter;
  TCanvasSink sink(Canvas);
  hpgl::plotix::Interpreter interpreter(sink, output, PenCycleOfCaller, LabelForCanvas);
  interpreter.Start();
  Canvas->Font()->Size = output.fontSize;
  DrawCommands(Plot, interpreter);
}

void DrawHpglScaled(const TPlotBytes& Plot, TCanvas* Canvas, double Scale, double OffsetX,
                    double OffsetY, std::int32_t& PenCycleOfCaller) {
  const hpgl::plotix::Output& output = hpgl::plotix::kScreen;
  TCanvasSink canvas(Canvas);
  ScaledSink sink(canvas, Scale, OffsetX, OffsetY);
  hpgl::plotix::Interpreter interpreter(sink, output, PenCycleOfCaller, LabelForCanvas);
  interpreter.Start();
  Canvas->Font()->Size = static_cast<int>(std::lround(output.fontSize * Scale));
  DrawCommands(Plot, interpreter);
}
