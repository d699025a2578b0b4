// The interpreter of the instrument's own seven-command dialect: commands to
// drawing operations, with this tool's own meanings and a fixed mapping onto
// one of two outputs.
//
// SP picks a colour of our own (1 green, 2 the next colour of the pen cycle,
// 4 passes over the next four pen-down points, anything else silver); PU and
// PD take no coordinates; LT with any text is dotted, without one solid; DT
// chooses the label terminator, whose first occurrence in a label shows as a
// blank; LB writes its text into a column of its own, one line per label,
// whatever the pen position; PA plots unsigned whole numbers. Every other
// command is read and does nothing. At most kMaxCommands commands are read.
//
// The sink receives canvas units of the chosen output, y growing downward,
// and text with its top-left corner at the anchor and `height` = the font
// size in points at the canvas's resolution. After a text the sink's pen
// stands at the right end of what was drawn, as a canvas leaves it.
#pragma once

#include <cstdint>
#include <string>

#include "hpgl/plotix_reader.h"
#include "hpgl/sink.h"

namespace hpgl::plotix {

inline constexpr std::int32_t kMaxCommands = 1800;

// The fixed settings of one output: the 500 x 500 screen bitmap, or the
// printer page at 360 dots per inch.
struct Output {
  int penWidth;
  int fontSize;
  int labelX;
  std::int32_t firstLabelY;
  std::int32_t labelStep;
  bool screen;

  // Plot units to canvas units, y growing downward. Coordinates are never
  // negative; the printer's 4·x is done in 64 bits since x reaches 2^31 - 1.
  Point Map(std::int32_t x, std::int32_t y) const {
    if (screen) return {static_cast<double>(x / 6 - 50), static_cast<double>(300 - y / 5)};
    const std::int64_t scaled = static_cast<std::int64_t>(x) * 4 / 5;
    return {static_cast<double>(scaled - 100), static_cast<double>(1600 - y)};
  }
};

inline constexpr Output kScreen{1, 10, 30, 300, 15, true};
inline constexpr Output kPrinter{5, 15, 200, 1600, 80, false};

// Width and height of the screen bitmap that kScreen maps onto.
inline constexpr int kScreenSize = 500;

// The colours that successive SP2 commands cycle through: blue, lime, red,
// teal, olive.
inline constexpr int kPenCycleLength = 5;
inline constexpr Color kPenCycleColors[kPenCycleLength] = {
    {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 128, 128}, {128, 128, 0}};

// The colour for the pen cycle's value, which then moves on. The value only
// grows, but one set from outside may be anything: the colour comes from its
// place in the cycle, and it never overflows.
Color TakePenCycleColor(std::int32_t& penCycle);

// Label bytes (code page 932) to the UTF-8 that the sink takes.
using LabelDecoder = std::string (*)(const std::string& bytes);

class Interpreter {
 public:
  // Sends the output's pen width at once (it holds even if the input then
  // cannot be opened). `penCycle` is the caller's: each SP2 advances it, and
  // it is never reset here.
  Interpreter(Sink& sink, const Output& output, std::int32_t& penCycle, LabelDecoder decode);

  // The input is open: the pen becomes blue.
  void Start();
  // Carries out one command. Raises ReadError(kBadNumber) from a PA, after
  // its earlier pairs have been sent.
  void Execute(const Command& command);

 private:
  void SelectPen(const std::string& text);
  void WriteLabel(const std::string& text);
  void PlotAbsolute(const std::string& text);

  Sink& sink_;
  const Output& output_;
  std::int32_t& penCycle_;
  LabelDecoder decode_;
  bool penUp_ = true;
  std::int32_t skipCount_ = 0;
  std::int32_t labelY_;
  std::uint8_t labelTerminator_ = 0x03;  // ETX until a DT says otherwise
};

// Reads and carries out commands until the input ends or kMaxCommands have
// been read (what follows is not read). Errors of the reader, the
// interpreter and the source go on to the caller; what was sent stays sent.
void Run(Reader& reader, Interpreter& interpreter);

}  // namespace hpgl::plotix
