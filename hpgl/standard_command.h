// One instruction of the standard HP-GL dialect, as its reader hands it to its
// interpreter.
//
// The reader does the byte work (terminators, blanks, case, numbers, label
// terminators, envelopes, polyline encoding); the interpreter sees only these
// records. Every record is bounded in size: a long label is cut, a long PE run
// arrives as several records, each at most kMaxPolylineSteps steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hpgl::standard {

inline constexpr std::size_t kMaxLabelBytes = 4096;
inline constexpr std::size_t kMaxPolylineSteps = 4096;
// Numbers of one record. A longer coordinate list of PA, PR, PU or PD arrives
// as several records of the instruction (`continues` set on the later ones);
// other instructions keep their first kMaxNumbers numbers.
inline constexpr std::size_t kMaxNumbers = 4096;

// One step of a PE run, decoded: a pen selection or a move.
struct PolylineStep {
  enum Kind { kSelectPen, kMove };
  Kind kind = kMove;
  int pen = 0;            // kSelectPen
  double x = 0, y = 0;    // kMove, in current units (fractional bits applied)
  bool penUp = false;     // kMove: '<' preceded it
  bool absolute = false;  // kMove: '=' preceded it
  bool operator==(const PolylineStep&) const = default;
};

struct Command {
  enum Kind {
    kInstruction,  // a two-letter instruction, in `name`
    kPlotStart,    // a new PCL plot began (ESC % n B after ESC % n A): a page boundary
  };
  Kind kind = kInstruction;
  // Upper case, e.g. "PA", "LB". Output instructions (OA, OP, ...) are
  // handed on too; the interpreter does nothing with them.
  std::string name;
  // Numeric parameters in their order, as signed decimals.
  std::vector<double> numbers;
  // LB (and BL, WD): the label's bytes without the terminator (with it when
  // DT chose mode 0), at most kMaxLabelBytes. DT: the terminator byte (empty:
  // DT;), its mode in `numbers`. SM: the symbol byte (empty: SM;). Other
  // instructions: empty.
  std::string text;
  // PE: the decoded steps. `continues` is true when this record carries on
  // the run of the previous one (the pen is then already down), or the
  // coordinate list of the previous move.
  std::vector<PolylineStep> steps;
  bool continues = false;
};

}  // namespace hpgl::standard
