// Which HP-GL dialect a file speaks: the `auto` choice.
//
// The instrument's own dialect uses IN, SP, PU, PD, PA, LT, DT and LB: PU and
// PD without coordinates, PA with unsigned numbers, labels ended by their
// terminator and then `;` or CR. A file is taken as standard HP-GL when its
// head shows something that dialect never sends:
// - an envelope before the first instruction (device control, PCL, @PJL), or
//   a PCL language switch (ESC % ... A, B or X) anywhere;
// - an instruction of the standard language beyond those eight with
//   parameters (SC, IP, SI, SR, DI, CT, PE, ...), or PU/PD with coordinates;
// - a label that runs over a line end (the instrument's labels end at CR);
// - lower-case mnemonics of at least two different instructions.
// A lone oddity of the instrument's files (an ESC among filler, `SC;`, one
// lower-case `sp`, a sign before a number) is no sign: the instrument's
// fixtures hold such bytes. `IN;` at the start says nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace hpgl {

// Bytes of the file's head that the choice reads; more are not looked at.
inline constexpr std::size_t kDialectHeadBytes = 64 * 1024;

bool LooksStandard(std::span<const std::uint8_t> head);

}  // namespace hpgl
