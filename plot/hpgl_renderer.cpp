#include "plot/hpgl_renderer.h"

#include <vector>

#include "hpgl/byte_source.h"
#include "hpgl/read_error.h"
#include "platform/vcl/runtime.h"
#include "platform/vcl/sjis.h"
#include "plot/canvas_sink.h"
#include "plot/file_source.h"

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
[[noreturn]] void RaiseAsRuntime(const hpgl::ReadError& error, const TByteFile& file) {
  if (error.kind == hpgl::ReadError::kEndsInsideCommand) FailReadBeyondEnd(file);
  RaiseConvertError(error.field);
}

void DrawCommands(TByteFile& file, hpgl::plotix::Interpreter& interpreter) {
  TFileSource source(file);
  hpgl::plotix::Reader reader(source);
  try {
    hpgl::plotix::Run(reader, interpreter);
  } catch (const hpgl::ReadError& error) {
    RaiseAsRuntime(error, file);
  }
}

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
  const hpgl::plotix::Output& output = ToScreen ? hpgl::plotix::kScreen : hpgl::plotix::kPrinter;
  TCanvasSink sink(Canvas);
  hpgl::plotix::Interpreter interpreter(sink, output, PenCycleOfCaller, LabelForCanvas);

  // Read access is all the renderer needs, so a read-only plot is drawn too.
  TByteFile file;
  AssignFile(file, FileName);
  Reset(file, fmOpenRead);
  try {
    interpreter.Start();
    Canvas->Font()->Size = output.fontSize;
    DrawCommands(file, interpreter);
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
