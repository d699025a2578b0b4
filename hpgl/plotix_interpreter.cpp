#include "hpgl/plotix_interpreter.h"

#include <cstring>
#include <limits>

namespace hpgl::plotix {

namespace {

constexpr Color kBlue{0, 0, 255};
constexpr Color kGreen{0, 128, 0};
constexpr Color kSilver{192, 192, 192};

}  // namespace

Color TakePenCycleColor(std::int32_t& penCycle) {
  const int index = ((penCycle % kPenCycleLength) + kPenCycleLength) % kPenCycleLength;
  if (penCycle < 0 || penCycle == std::numeric_limits<std::int32_t>::max())
    penCycle = index;  // same place in the cycle, far from the limit
  ++penCycle;
  return kPenCycleColors[index];
}

Interpreter::Interpreter(Sink& sink, const Output& output, std::int32_t& penCycle,
                         LabelDecoder decode)
    : sink_(sink),
      output_(output),
      penCycle_(penCycle),
      decode_(decode),
      labelY_(output.firstLabelY) {
  sink_.SetPenWidth(output_.penWidth);
}

void Interpreter::Start() { sink_.SetPenColor(kBlue); }

// SP: the first byte picks the pen. An empty text changes nothing; a capture
// always ends on such an SP (the device's end marker).
void Interpreter::SelectPen(const std::string& text) {
  if (text.empty()) return;
  switch (text[0]) {
    case '1':
      sink_.SetPenColor(kGreen);
      skipCount_ = 0;
      break;
    case '2':
      sink_.SetPenColor(TakePenCycleColor(penCycle_));
      skipCount_ = 0;
      break;
    case '4':
      skipCount_ = 4;  // the colour stays
      break;
    default:
      sink_.SetPenColor(kSilver);
      skipCount_ = 0;
      break;
  }
}

// LB: labels form a column of their own, one line per command; the first
// terminator byte in the text shows as a blank. An empty text draws nothing
// but still puts the pen at the start of its line.
void Interpreter::WriteLabel(const std::string& text) {
  TextStyle style;
  style.height = output_.fontSize;
  style.vAlign = VAlign::kTop;
  const Point at{static_cast<double>(output_.labelX), static_cast<double>(labelY_)};
  const std::size_t terminator = text.find(static_cast<char>(labelTerminator_));
  if (terminator == std::string::npos) {
    sink_.Text(at, decode_(text), style);
  } else {
    std::string shown = text;
    shown[terminator] = ' ';
    sink_.Text(at, decode_(shown), style);
  }
  labelY_ += output_.labelStep;
}

// PA: pen up moves, pen down draws, except for the points that an SP4 still
// passes over.
void Interpreter::PlotAbsolute(const std::string& text) {
  std::int32_t position = 1;
  std::int32_t x = 0;
  std::int32_t y = 0;
  while (ReadNumberPair(text, position, x, y)) {
    const Point point = output_.Map(x, y);
    if (penUp_) {
      sink_.MoveTo(point);
    } else if (skipCount_ > 0) {
      --skipCount_;
    } else {
      sink_.LineTo(point);
    }
  }
}

void Interpreter::Execute(const Command& command) {
  if (command.Is("SP")) {
    SelectPen(command.text);
  } else if (command.Is("PU")) {
    penUp_ = true;
  } else if (command.Is("PD")) {
    penUp_ = false;
  } else if (command.Is("LT")) {
    Dash dash;
    dash.kind = command.text.empty() ? Dash::kSolid : Dash::kDotted;
    sink_.SetDash(dash);
  } else if (command.Is("DT")) {
    if (!command.text.empty()) labelTerminator_ = static_cast<std::uint8_t>(command.text[0]);
  } else if (command.Is("LB")) {
    WriteLabel(command.text);
  } else if (command.Is("PA")) {
    PlotAbsolute(command.text);
  }
}

void Run(Reader& reader, Interpreter& interpreter) {
  Command command;
  for (std::int32_t count = 0; count < kMaxCommands && reader.Next(command); ++count) {
    interpreter.Execute(command);
  }
}

}  // namespace hpgl::plotix
