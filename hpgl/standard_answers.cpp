/*
 * Builds the reply to an output instruction from the interpreter's page state, once the
 * instruction has been executed. A name table decides whether there is an answer at all; the
 * second letter alone then picks it, so names in the table must differ there. Coordinates go
 * through one rounding formatter, while the status and error replies also acknowledge in the
 * interpreter what they report.
 */
#include "hpgl/standard_answers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace hpgl::standard {

namespace {

constexpr const char* kAnswered[] = {"OA", "OC", "OD", "OE", "OF", "OH",
                                     "OI", "OO", "OP", "OS", "OW"};

// A coordinate as the plotter reports it: the nearest whole unit.
std::string Unit(double v) {
  // The integer cast also drops a negative zero: -0.4 rounds to -0.0 and is sent as 0.
  const double held = std::clamp(std::round(v), -kCoordinateLimit, kCoordinateLimit);
  return std::to_string(static_cast<long long>(held));
}

std::string Numbers(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += ',';
    out += Unit(v);
  }
  return out + '\r';
}

std::string Position(Point at, bool down) { return Numbers({at.x, at.y, down ? 1.0 : 0.0}); }

}  // namespace

bool IsAnsweredQuery(const Command& command) {
  if (command.kind != Command::kInstruction) return false;
  return std::any_of(std::begin(kAnswered), std::end(kAnswered),
                     [&](const char* name) { return command.name == name; });
}

std::optional<std::string> AnswerQuery(const Command& command, Interpreter& interpreter) {
  if (!IsAnsweredQuery(command)) return std::nullopt;
  const PageState& s = interpreter.State();
  switch (command.name[1]) {
    case 'I': return std::string(kPlotterModel) + '\r';
    case 'P': return Numbers({s.p1.x, s.p1.y, s.p2.x, s.p2.y});
    case 'H': return Numbers({s.hardClip.x1, s.hardClip.y1, s.hardClip.x2, s.hardClip.y2});
    case 'W': return Numbers({s.window.x1, s.window.y1, s.window.x2, s.window.y2});
    case 'A':
    case 'D': return Position(s.pen, s.penDown);
    case 'C': return Position(interpreter.Units().ToUser(s.pen), s.penDown);
    case 'F': return Numbers({kUnitsPerMm, kUnitsPerMm});
    case 'O': return std::string("0,1,0,0,1,0,0,0\r");
    case 'S': {
      // Straight after IN this is 8 + 16 = 24; with the pen down and an error pending it is 57.
      const int status = (s.penDown ? 1 : 0) + (s.p1p2Changed ? 2 : 0) + (s.initialized ? 8 : 0) +
                         16 + (s.error != 0 ? 32 : 0);
      interpreter.AcknowledgeStatus();
      return std::to_string(status) + '\r';
    }
    case 'E': {
      // Copied first, so that the reply holds the number as it stood before the acknowledgement.
      const int error = s.error;
      interpreter.AcknowledgeError();
      return std::to_string(error) + '\r';
    }
  }
  return std::nullopt;
}

}  // namespace hpgl::standard
