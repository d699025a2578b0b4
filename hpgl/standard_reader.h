// The reader of the standard HP-GL dialect: bytes in, instruction records out.
//
// Bytes may arrive in pieces of any size (a file read whole, a serial port a
// few bytes at a time); the records are the same however the bytes were split.
// Each record is handed to `emit` as soon as its end has been read: its `;`,
// the next instruction, or an envelope. Memory stays bounded whatever the
// input: labels, numbers and PE runs are cut or split as standard_command.h
// says, and passed-over bytes are never kept.
//
// What it reads:
// - Mnemonics: two letters, either case (handed on in upper case). Every
//   letter pair is handed on, known or not; the interpreter ignores what it
//   does not know. Parameters: signed decimals separated by commas or blanks;
//   blanks, tabs, CR, LF and NUL anywhere between them; `;` is optional.
//   A byte that fits no parameter ends the instruction. A quoted string among
//   parameters (BP, MG) is passed over.
// - LB, BL and WD: text up to the label terminator (ETX until DT names
//   another; IN, DF and a PCL reset bring ETX back). DT t[,mode]: the byte
//   after DT is the terminator (`DT;` restores ETX). SM c: the byte after SM.
//   CO: a quoted comment, or without quotes everything up to `;`.
// - PE: decoded into steps (7-bit and 8-bit mode, fractional bits, pen
//   selection, pen-up and absolute flags); it ends at `;` (or an ESC).
// - Passed over: bytes that begin no instruction; device-control
//   instructions (`ESC .` and a letter, parameters up to `:` for the forms
//   that take them); PCL escape sequences, with the data blocks they announce;
//   the text between PCL plots; `@PJL` lines. The input starts in HP-GL.
//   `ESC % n A`, the universal exit `ESC % -12345 X` and the PCL reset
//   `ESC E` leave it for PCL, `ESC % n B` (or `@PJL ENTER LANGUAGE=HPGL2`)
//   enters it again; when instructions came before, a kPlotStart record is
//   emitted there. In HP-GL an ESC that begins none of these is passed over
//   alone.
//
// The end of the input: Finish() emits the last instruction when it ended by
// a blank or a line end (the terminator is optional), and returns true when
// the input stopped inside an instruction or an escape sequence: in a number,
// after a comma, right after a mnemonic, in a label, a PE run or a quoted
// string. That partial instruction is not emitted. The reader then starts
// afresh. (A plotter would wait for more bytes; a file that ends a line after
// its last instruction is taken as whole, as line-per-instruction files are.)
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "hpgl/standard_command.h"

namespace hpgl::standard {

// What the reader met besides the instructions themselves, for telling the
// dialects apart (see dialect_detect.h).
struct ReadingNotes {
  // An envelope (an escape sequence or a @PJL line) came before the first
  // instruction.
  bool envelopeFirst = false;
  // A PCL language switch: ESC % ... A, B or X.
  bool languageSwitch = false;
  // The mnemonics written with a lower-case letter, by index
  // (first - 'A') * 26 + (second - 'A').
  std::bitset<26 * 26> lowerCaseMnemonics;
};

class Reader {
 public:
  using Emit = std::function<void(const Command&)>;

  explicit Reader(Emit emit);

  void Feed(std::span<const std::uint8_t> bytes);
  // Ends the input: true when it ended inside an instruction (see above).
  bool Finish();
  // The mnemonic of the instruction whose parameters are being read, when it
  // could end here (right after its mnemonic or a whole parameter, blanks and
  // line ends included); empty otherwise.
  std::string_view Pending() const;
  // Ends that instruction now, as its `;` would, and goes on reading; false
  // (and nothing happens) when Pending() is empty. For a listener that must
  // not wait for the next byte: a query that a line end or silence ends.
  bool EndPending();

  const ReadingNotes& Notes() const { return notes_; }

 private:
  enum class State {
    kIdle,            // between instructions, in HP-GL
    kPclText,         // between PCL plots: everything but escapes is passed over
    kMnemonic,        // one letter read
    kParameters,      // numbers of an instruction
    kQuoted,          // a quoted string among parameters
    kLabel,           // LB, BL, WD text
    kTerminatorByte,  // the byte after DT
    kSymbolByte,      // the byte after SM
    kComment,         // CO, before its text
    kCommentText,     // CO without quotes, up to `;`
    kEncoded,         // PE
    kEscape,          // ESC read
    kDeviceControl,   // ESC . read
    kDeviceParams,    // ESC . and a letter that takes parameters, up to `:`
    kPclGroup,        // ESC and a parameterized character read
    kPclValue,        // in a PCL value field
    kPclData,         // a PCL data block
    kPjlMatch,        // '@' and a part of "PJL" read
    kPjlLine,         // a @PJL line, up to LF
  };

  // Takes one byte; false when the byte must be read again in the new state.
  bool Take(std::uint8_t b);
  void Step(std::uint8_t b);
  State Rest() const;
  bool TakeIdle(std::uint8_t b, bool pcl);
  bool TakeParameter(std::uint8_t b);
  void TakeDigit(std::uint8_t b);
  bool TakeEncoded(std::uint8_t b);
  bool TakeEscape(std::uint8_t b);
  bool TakePcl(std::uint8_t b);

  void BeginInstruction(char first, char second, bool lowerCase);
  void BeginParameters(bool endable);
  void StartNumber();
  void EndNumber();
  // A number read, to the instruction's list (or to its next part).
  void AddNumber(double value);
  void DecodedValue(std::int64_t value);
  void AddStep(const PolylineStep& step);
  std::uint64_t PclValue() const;
  void EndPclSequence(std::uint8_t terminator);
  // Back to HP-GL; a new plot when instructions came before the last exit.
  void EnterHpgl();
  void EnvelopeSeen();
  // Hands the record on; EndInstruction also applies what the reader itself
  // follows (DT, IN, DF) and returns to reading instructions.
  void Hand();
  void EndInstruction();
  void Reset();

  Emit emit_;
  State state_ = State::kIdle;
  bool pcl_ = false;  // between PCL plots rather than in HP-GL
  Command command_;
  bool emittedAny_ = false;
  bool plotHasContent_ = false;
  bool leftPlot_ = false;
  ReadingNotes notes_;

  // The label terminator and whether it is kept in the text (DT mode 0).
  std::uint8_t labelTerminator_ = 0x03;
  bool keepTerminator_ = false;

  char first_ = 0;
  bool firstLower_ = false;

  // The number being read: its characters, bounded (a longer whole part is
  // held at the limit, longer fractions lose their last digits), and what
  // it has seen.
  static constexpr std::size_t kMaxNumberChars = 40;
  char number_[kMaxNumberChars] = {};
  std::size_t numberLength_ = 0;
  bool inNumber_ = false;
  bool numberHasDigits_ = false;
  bool numberHasPoint_ = false;
  bool numberTooLong_ = false;
  bool numberSignificant_ = false;  // a digit other than a leading zero
  // The whole part's value, while it has at most kExactDigits digits: a
  // coordinate, as most numbers are, needs no conversion from text.
  std::uint64_t wholeValue_ = 0;
  std::size_t wholeDigits_ = 0;
  bool afterComma_ = false;
  bool endable_ = false;  // the instruction may end here (for Finish)
  bool splittable_ = false;

  // PE: mode, fractional bits, pending flags and the value being read.
  bool sevenBit_ = false;
  int fractionalBits_ = 0;
  bool nextIsPen_ = false;
  bool nextIsFraction_ = false;
  bool nextPenUp_ = false;
  bool nextAbsolute_ = false;
  bool haveX_ = false;
  double x_ = 0;
  std::uint64_t accumulator_ = 0;
  int digits_ = 0;
  bool runEmitted_ = false;

  // Escapes: the parameterized character, the value field, the data left.
  std::uint8_t pclIntroducer_ = 0;
  std::uint8_t pclGroup_ = 0;
  State afterData_ = State::kIdle;
  std::string pclValue_;
  std::uint64_t dataLeft_ = 0;

  // @PJL: the bytes matched so far and the line's first bytes (upper case).
  std::size_t pjlMatched_ = 0;
  std::string pjlLine_;
};

}  // namespace hpgl::standard
