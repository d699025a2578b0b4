// The reader of the instrument's own seven-command dialect: bytes to
// commands, exactly as the instrument's plots have always been read.
//
// Grammar: filler (any byte below 'A') is passed over; a command is two
// mnemonic bytes, then a parameter text up to ';' or CR, which ends it and is
// not kept. A line feed after a CR is filler before the next command; a
// command ended only by a line feed runs on into the next line.
//
// A PA text is kept whole, so that every pair of a long PA is drawn. Every
// other text keeps at most kTextByteLimit bytes (whole characters of code
// page 932: a cut never splits a two-byte character); the rest up to the
// terminator is passed over. No command uses more: a label's further bytes
// would fall beyond the right edge of any canvas.
#pragma once

#include <cstdint>
#include <string>

#include "hpgl/byte_source.h"

namespace hpgl::plotix {

inline constexpr std::size_t kTextByteLimit = 4096;

struct Command {
  std::uint8_t first = 0;  // the mnemonic's bytes as read, any case
  std::uint8_t second = 0;
  std::string text;  // the parameter text, without its terminator

  bool Is(const char (&name)[3]) const {
    return first == static_cast<std::uint8_t>(name[0]) &&
           second == static_cast<std::uint8_t>(name[1]);
  }
};

class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  // Reads the next command into `command`. False at the end of the input:
  // it ended in filler, or with a lone mnemonic byte, which is dropped.
  // Raises ReadError(kEndsInsideCommand) when the input ends after a
  // mnemonic or inside a parameter text.
  bool Next(Command& command);

 private:
  bool AtEnd() { return at_ == end_ && !Refill(); }
  bool Refill();
  std::uint8_t Take();
  // Passes over the bytes that `matches` marks, stopping before the first
  // byte it does not mark or at the end.
  void SkipWhile(const bool (&matches)[256]);
  void ReadText(bool whole, std::string& text);

  ByteSource& source_;
  const std::uint8_t* at_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

// Takes the next (x, y) pair from a PA text, starting at the 1-based byte
// index `position`. Fields are separated by commas; a field of digits only
// has its decimal value, any other field is 0. Returns false, changing
// nothing, when fewer than two bytes are left from `position` on. Raises
// ReadError(kBadNumber) for an empty field or a value above 2147483647.
bool ReadNumberPair(const std::string& text, std::int32_t& position, std::int32_t& x,
                    std::int32_t& y);

// True when every byte is a decimal digit; true for the empty text.
bool IsDigits(const std::string& text);

}  // namespace hpgl::plotix
