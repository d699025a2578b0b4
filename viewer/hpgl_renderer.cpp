#include "viewer/hpgl_renderer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/vcl/runtime.h"
#include "platform/vcl/sjis.h"

std::int32_t PenCycle = 0;

const TColor PenCycleColors[PenCycleLength] = {clBlue, clLime, clRed, clTeal, clOlive};

namespace {

constexpr std::uint8_t FirstMnemonicByte = 0x41;  // every byte below 'A' is filler
constexpr std::uint8_t Semicolon = 0x3B;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t EndOfText = 0x03;  // the label terminator until a DT says otherwise

// Byte tables for SkipWhile: filler before a mnemonic, and the bytes of a
// parameter text (everything up to ';' or CR).
constexpr std::array<bool, 256> ByteTable(bool (*matches)(std::uint8_t)) {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = matches(static_cast<std::uint8_t>(b));
  return table;
}
constexpr std::array<bool, 256> Filler =
    ByteTable([](std::uint8_t b) { return b < FirstMnemonicByte; });
constexpr std::array<bool, 256> TextBytes =
    ByteTable([](std::uint8_t b) { return b != Semicolon && b != CarriageReturn; });

// The first byte of a two-byte character in code page 932, and the range of
// its second byte.
bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// True when the text's last byte begins a two-byte character, reading the
// pairs from its start.
bool EndsInsideCharacter(const AnsiString& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (!IsLeadByte(b)) {
      ++i;
    } else if (i + 1 == text.size()) {
      return true;
    } else {
      i += IsTrailByte(static_cast<std::uint8_t>(text[i + 1])) ? 2 : 1;
    }
  }
  return false;
}

// The fixed settings of one output: the 500 x 500 screen bitmap, or the
// printer page at 360 dots per inch.
struct ModeSettings {
  int PenWidth;
  int FontSize;
  int LabelX;
  std::int32_t FirstLabelY;
  std::int32_t LabelStep;
  bool ToScreen;

  // Plot units to canvas units, y growing downward. Coordinates are never
  // negative; the printer's 4·x is done in 64 bits since x reaches 2^31 - 1.
  TPoint Map(std::int32_t x, std::int32_t y) const {
    if (ToScreen) return {x / 6 - 50, 300 - y / 5};
    const std::int64_t scaled = static_cast<std::int64_t>(x) * 4 / 5;
    return {static_cast<int>(scaled - 100), 1600 - y};
  }
};

constexpr ModeSettings ScreenSettings{1, 10, 30, 300, 15, true};
constexpr ModeSettings PrinterSettings{5, 15, 200, 1600, 80, false};

// What one call keeps between commands; made anew for every file.
struct RendererState {
  bool PenUp = true;
  std::int32_t SkipCount = 0;
  std::int32_t LabelY = 0;
  std::uint8_t LabelTerminator = EndOfText;
};

// The next colour of pen 2. The counter only grows, but a value set from
// outside may be anything, so the index is kept inside the table and the
// counter never overflows.
TColor TakePenCycleColor() {
  const int index = ((PenCycle % PenCycleLength) + PenCycleLength) % PenCycleLength;
  if (PenCycle < 0 || PenCycle == std::numeric_limits<std::int32_t>::max())
    PenCycle = index;  // same place in the cycle, far from the limit
  ++PenCycle;
  return PenCycleColors[index];
}

// SP: the first byte picks the pen. An empty text changes nothing; a capture
// always ends on such an SP (the device's end marker).
void SelectPen(const AnsiString& text, TCanvas* canvas, RendererState& state) {
  if (text.empty()) return;
  switch (text[0]) {
    case '1':
      canvas->Pen()->Color = clGreen;
      state.SkipCount = 0;
      break;
    case '2':
      canvas->Pen()->Color = TakePenCycleColor();
      state.SkipCount = 0;
      break;
    case '4':
      state.SkipCount = 4;  // the colour stays
      break;
    default:
      canvas->Pen()->Color = clSilver;
      state.SkipCount = 0;
      break;
  }
}

// The label's bytes come from the instrument in code page 932; the canvas
// takes Unicode text (UTF-8). Bytes that are no character of the code page
// show as U+FFFD. This is the one place where they are decoded.
AnsiString LabelForCanvas(const AnsiString& bytes) { return SjisToUtf8(bytes); }

// LB: labels form a column of their own, one line per command; the first
// terminator byte in the text shows as a blank. The text holds at most the
// bytes that can show (LabelByteLimit, see the header).
void WriteLabel(AnsiString text, TCanvas* canvas, const ModeSettings& mode,
                RendererState& state) {
  const int terminatorAt = Pos(static_cast<char>(state.LabelTerminator), text);
  if (terminatorAt > 0) text[terminatorAt - 1] = ' ';
  canvas->TextOut(mode.LabelX, state.LabelY, LabelForCanvas(text));
  state.LabelY += mode.LabelStep;
}

// PA: pen up moves, pen down draws, except for the points that an SP4 still
// passes over.
void PlotAbsolute(const AnsiString& text, TCanvas* canvas, const ModeSettings& mode,
                  RendererState& state) {
  std::int32_t position = 1;
  std::int32_t x = 0;
  std::int32_t y = 0;
  while (ReadNumberPair(text, position, x, y)) {
    const TPoint point = mode.Map(x, y);
    if (state.PenUp) {
      canvas->MoveTo(point.X, point.Y);
    } else if (state.SkipCount > 0) {
      --state.SkipCount;
    } else {
      canvas->LineTo(point.X, point.Y);
    }
  }
}

void CarryOut(std::uint8_t first, std::uint8_t second, const AnsiString& text,
              TCanvas* canvas, const ModeSettings& mode, RendererState& state) {
  auto is = [&](const char (&name)[3]) {
    return first == static_cast<std::uint8_t>(name[0]) &&
           second == static_cast<std::uint8_t>(name[1]);
  };
  if (is("SP")) {
    SelectPen(text, canvas, state);
  } else if (is("PU")) {
    state.PenUp = true;
  } else if (is("PD")) {
    state.PenUp = false;
  } else if (is("LT")) {
    canvas->Pen()->Style = text.empty() ? psSolid : psDot;
  } else if (is("DT")) {
    if (!text.empty()) state.LabelTerminator = static_cast<std::uint8_t>(text[0]);
  } else if (is("LB")) {
    WriteLabel(text, canvas, mode, state);
  } else if (is("PA")) {
    PlotAbsolute(text, canvas, mode, state);
  }
}

// Reads commands until the end of the file or the command limit. A file that
// ends in filler or with a lone mnemonic byte ends normally; one that ends
// after a mnemonic or inside a parameter text raises from Read.
void DrawCommands(TByteFile& file, TCanvas* canvas, const ModeSettings& mode,
                  RendererState& state) {
  AnsiString text;
  std::uint8_t byte = 0;
  for (std::int32_t count = 0; !Eof(file) && count < MaxHpglCommands; ++count) {
    Read(file, byte);
    if (byte < FirstMnemonicByte) {
      SkipWhile(file, Filler);
      if (Eof(file)) return;
      Read(file, byte);
    }
    if (Eof(file)) return;

    const std::uint8_t first = byte;
    std::uint8_t second = 0;
    Read(file, second);

    // A PA text is kept whole: every pair of a long PA is drawn. Every other
    // command uses no more of its text than a label can show, so the rest
    // is passed over up to the terminator, never split inside a character.
    const bool whole = first == 'P' && second == 'A';
    text.clear();
    Read(file, byte);
    while (byte != Semicolon && byte != CarriageReturn) {
      text.push_back(static_cast<char>(byte));
      if (!whole && text.size() >= LabelByteLimit && !EndsInsideCharacter(text)) {
        SkipWhile(file, TextBytes);
      }
      Read(file, byte);
    }
    CarryOut(first, second, text, canvas, mode, state);
  }
}

// Reads the field that begins at the 1-based index `position` (past the end:
// an empty field) and moves `position` past its comma, or to length + 2 when
// the field runs to the end of the text.
std::int32_t ReadField(const AnsiString& text, std::int64_t& position) {
  const auto length = static_cast<std::int64_t>(text.size());
  AnsiString field;
  if (position <= length) {
    const auto start = static_cast<std::size_t>(position - 1);
    const std::size_t comma = text.find(',', start);
    if (comma == AnsiString::npos) {
      field = text.substr(start);
      position = length + 2;
    } else {
      field = text.substr(start, comma - start);
      position = static_cast<std::int64_t>(comma) + 2;
    }
  } else {
    position = length + 2;
  }
  // An empty field passes IsDigits and then fails the conversion.
  return IsDigits(field) ? StrToInt(field) : 0;
}

}  // namespace

bool IsDigits(const AnsiString& Text) {
  for (const char c : Text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ReadNumberPair(const AnsiString& Text, std::int32_t& Position, std::int32_t& X,
                    std::int32_t& Y) {
  const auto length = static_cast<std::int64_t>(Text.size());
  std::int64_t position = Position;
  if (position >= length) return false;
  if (position < 1) position = 1;  // no field begins before the first byte
  const std::int32_t x = ReadField(Text, position);
  const std::int32_t y = ReadField(Text, position);
  X = x;
  Y = y;
  // Past the end is past the end; keep the value representable.
  Position = static_cast<std::int32_t>(
      std::min<std::int64_t>(position, std::numeric_limits<std::int32_t>::max()));
  return true;
}

void DrawHpgl(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen) {
  const ModeSettings& mode = ToScreen ? ScreenSettings : PrinterSettings;
  RendererState state;
  state.LabelY = mode.FirstLabelY;
  Canvas->Pen()->Width = mode.PenWidth;

  // Read access is all the renderer needs, so a read-only plot is drawn too.
  TByteFile file;
  AssignFile(file, FileName);
  Reset(file, fmOpenRead);
  try {
    Canvas->Pen()->Color = clBlue;
    Canvas->Font()->Size = mode.FontSize;
    DrawCommands(file, Canvas, mode, state);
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
