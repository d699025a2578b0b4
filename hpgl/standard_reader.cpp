/*
 * Cuts a byte stream into plotter commands and hands each one to the callback given at
 * construction. A state machine does the work: Feed takes long runs of label text, coordinates and
 * PCL data in bulk and gives other bytes to Step, which offers a byte to Take until some state
 * consumes it. The state lives in members, so input may be split between Feed calls at any byte.
 * One command_ is filled from BeginInstruction on, handed out by Hand and then reused. PCL and PJL
 * envelopes are passed over, but they decide through pcl_ whether letters begin instructions.
 * Finish must follow the last Feed to settle an unterminated instruction and reset the reader.
 */
#include "hpgl/standard_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace hpgl::standard {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEtx = 0x03;
// The largest number kept: a larger one is held here.
constexpr double kNumberLimit = 1e18;
// Whole numbers of up to this many digits are exact in a double.
constexpr std::size_t kExactDigits = 15;
// Further characters of a PCL value are dropped, not treated as an error.
constexpr std::size_t kMaxPclValueChars = 24;
// Only the start of a PJL line is kept, so the ENTER LANGUAGE words are looked for in its first 80
// characters.
constexpr std::size_t kMaxPjlLineChars = 80;
constexpr char kPjl[] = "@PJL";

bool IsLetter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool IsLower(std::uint8_t b) { return b >= 'a' && b <= 'z'; }
char Upper(std::uint8_t b) { return static_cast<char>(IsLower(b) ? b - ('a' - 'A') : b); }
bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
// Blanks that may stand anywhere between parameters.
bool IsBlank(std::uint8_t b) {
  return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\0';
}

// Reads two characters without checking the length, so the name must already hold a mnemonic.
bool Is(const std::string& name, const char (&mnemonic)[3]) {
  return name[0] == mnemonic[0] && name[1] == mnemonic[1];
}

// Moves whose coordinate lists may arrive as several records: the same
// instruction twice draws what the one long list would.
bool IsMove(const std::string& name) {
  return Is(name, "PA") || Is(name, "PR") || Is(name, "PU") || Is(name, "PD");
}

// Device-control instructions that are whole after their letter; the others
// take parameters up to ':'.
bool DeviceControlEndsAtOnce(std::uint8_t b) {
  // strchr also matches the string's closing NUL, so a zero byte has to be ruled out first.
  return b != 0 && std::strchr("()ABEJKLORSYZ", b) != nullptr;
}

}  // namespace

Reader::Reader(Emit emit) : emit_(std::move(emit)) {}

void Reader::Feed(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  while (p < end) {
    // Label text and PCL data blocks are the long runs: taken a block at a time.
    if (state_ == State::kLabel) {
      const void* hit = std::memchr(p, labelTerminator_, static_cast<std::size_t>(end - p));
      const std::uint8_t* stop = hit ? static_cast<const std::uint8_t*>(hit) : end;
      // Cannot wrap below zero, because every append to a label's text stops at kMaxLabelBytes.
      // Text beyond that is scanned for the terminator but not stored.
      const std::size_t room = kMaxLabelBytes - command_.text.size();
      command_.text.append(reinterpret_cast<const char*>(p),
                           std::min(room, static_cast<std::size_t>(stop - p)));
      // A terminator that was found is left for Step, so Take alone decides whether to keep it and
      // ends the instruction.
      p = stop;
      if (p == end) break;
    } else if (state_ == State::kParameters) {
      // Coordinates are most of a plot: their digits and commas are taken
      // here a run at a time, as TakeParameter takes them.
      for (; p < end; ++p) {
        if (IsDigit(*p)) {
          // A whole number that begins and ends in this block, as most
          // coordinates do, is added straight from its digits.
          if (!inNumber_) {
            const std::uint8_t* q = p;
            while (q < end && *q == '0') ++q;  // leading zeros count for nothing
            // Significant digits are counted from here. A 16th digit stops the loop on a digit,
            // and the test below then sends the number to TakeDigit.
            const std::uint8_t* const significant = q;
            std::uint64_t value = 0;
            for (;
                 q < end && IsDigit(*q) && static_cast<std::size_t>(q - significant) < kExactDigits;
                 ++q) {
              value = value * 10 + static_cast<std::uint64_t>(*q - '0');
            }
            // The byte after the number must be in this block, or more digits could follow in the
            // next one. With "0012," the value is 12; with "12" at the block's end or "12.5" the
            // slower path runs instead.
            if (q < end && !IsDigit(*q) && *q != '.') {
              // The same flags StartNumber would have cleared.
              afterComma_ = false;
              endable_ = false;
              AddNumber(static_cast<double>(value));
              // Steps back to the last digit so that the loop's increment lands on the byte after
              // the number.
              p = q - 1;
              continue;
            }
          }
          TakeDigit(*p);
        } else if (*p == ',') {
          // Does nothing when no number is open, so "1,,2" gives two numbers, not three.
          EndNumber();
          afterComma_ = true;
          endable_ = false;
        } else {
          break;
        }
      }
      if (p == end) break;
    } else if (state_ == State::kPclData) {
      // dataLeft_ is above zero whenever this state is entered, and the block may span several
      // Feed calls.
      const auto run = std::min<std::uint64_t>(dataLeft_, static_cast<std::uint64_t>(end - p));
      p += run;
      dataLeft_ -= run;
      if (dataLeft_ == 0) state_ = afterData_;
      continue;
    }
    Step(*p++);
  }
}

// Take returns false only after changing state, so the same byte is then judged by the new state
// and the loop comes to an end.
void Reader::Step(std::uint8_t b) {
  while (!Take(b)) {
  }
}

// The state between instructions. It depends on pcl_, so pcl_ must be updated before this is
// called.
Reader::State Reader::Rest() const { return pcl_ ? State::kPclText : State::kIdle; }

bool Reader::Take(std::uint8_t b) {
  switch (state_) {
    case State::kIdle: return TakeIdle(b, false);
    case State::kPclText: return TakeIdle(b, true);
    case State::kMnemonic:
      if (IsLetter(b)) {
        BeginInstruction(first_, Upper(b), firstLower_ || IsLower(b));
        return true;
      }
      state_ = Rest();  // a lone letter begins nothing
      return false;
    case State::kParameters: return TakeParameter(b);
    case State::kQuoted:
      // Quoted text is passed over, not stored.
      if (b == '"') state_ = State::kParameters;
      return true;
    case State::kLabel:
      if (b == labelTerminator_) {
        if (keepTerminator_ && command_.text.size() < kMaxLabelBytes)
          command_.text.push_back(static_cast<char>(b));
        EndInstruction();
      } else if (command_.text.size() < kMaxLabelBytes) {
        command_.text.push_back(static_cast<char>(b));
      }
      return true;
    case State::kTerminatorByte:
      // A ';' here means DT without a terminator, which brings back ETX; it can therefore not be
      // chosen as the terminator itself.
      if (b == ';') {
        EndInstruction();
        return true;
      }
      if (b == '\0' || b == '\n') return true;
      if (b == kEsc) {
        EndInstruction();
        return false;
      }
      command_.text.assign(1, static_cast<char>(b));
      // The instruction is already complete with its one byte, hence endable from the start.
      BeginParameters(true);  // the mode may follow
      return true;
    case State::kSymbolByte:
      if (b == kEsc) {
        EndInstruction();
        return false;
      }
      // `SM;` (or a blank or line end) ends symbol mode; any other byte is the symbol.
      if (b != ';' && b > ' ') command_.text.assign(1, static_cast<char>(b));
      EndInstruction();
      return true;
    case State::kComment:
      if (IsBlank(b)) return true;
      if (b == '"') {
        // The closing quote returns to kParameters, so its flags must be set up here or they would
        // be left over from an earlier instruction.
        BeginParameters(false);
        state_ = State::kQuoted;
        return true;
      }
      state_ = State::kCommentText;
      // The byte is read again as comment text, so that the ';' of "CO;" ends the comment.
      return false;
    case State::kCommentText:
      if (b == ';') EndInstruction();
      return true;
    case State::kEncoded: return TakeEncoded(b);
    case State::kEscape: return TakeEscape(b);
    case State::kDeviceControl:
      if (DeviceControlEndsAtOnce(b)) {
        state_ = Rest();
        return true;
      }
      if (IsLetter(b) || b == '@') {
        state_ = State::kDeviceParams;
        return true;
      }
      state_ = Rest();
      return false;
    case State::kDeviceParams:
      if (b == ':') {
        state_ = Rest();
        return true;
      }
      if (IsDigit(b) || b == ';' || b == '+' || b == '-' || b == ' ') return true;
      state_ = Rest();
      return false;
    case State::kPclGroup:
      // The group character is optional. In ESC % 0 B the '0' is not one, so the group becomes 0
      // and the '0' is read again as part of the value.
      state_ = State::kPclValue;
      if (b >= 0x60 && b <= 0x7E) {
        pclGroup_ = b;
        return true;
      }
      pclGroup_ = 0;
      return false;
    case State::kPclValue: return TakePcl(b);
    case State::kPclData:
      if (--dataLeft_ == 0) state_ = afterData_;
      return true;
    case State::kPjlMatch:
      if (static_cast<char>(b) == kPjl[pjlMatched_]) {
        if (++pjlMatched_ == 4) {
          state_ = State::kPjlLine;
          pjlLine_.clear();
          EnvelopeSeen();
        }
        return true;
      } else {
        // Not PJL: the '@' is passed over and the letters after it read again.
        const std::size_t matched = pjlMatched_;
        state_ = Rest();
        // With "@PU", '@' and 'P' have matched when 'U' arrives: the 'P' is replayed, then 'U' is
        // read again and completes PU.
        for (std::size_t i = 1; i < matched; ++i) Step(static_cast<std::uint8_t>(kPjl[i]));
        return false;
      }
    case State::kPjlLine:
      if (b == '\n') {
        // ENTER LANGUAGE names what follows: HP-GL/2 or something to pass over.
        if (pjlLine_.find("ENTER") != std::string::npos &&
            pjlLine_.find("LANGUAGE") != std::string::npos) {
          // The line was stored in upper case, so the search does not depend on the case sent.
          if (pjlLine_.find("HPGL") != std::string::npos) {
            EnterHpgl();
          } else {
            pcl_ = true;
          }
        }
        state_ = Rest();
      } else if (pjlLine_.size() < kMaxPjlLineChars) {
        pjlLine_.push_back(Upper(b));
      }
      return true;
  }
  return true;
}

// Consumes every byte; those that begin nothing, such as stray separators, are dropped. In PCL
// text letters are dropped too, and only ESC and '@' matter.
bool Reader::TakeIdle(std::uint8_t b, bool pcl) {
  if (b == kEsc) {
    state_ = State::kEscape;
  } else if (b == '@') {
    state_ = State::kPjlMatch;
    pjlMatched_ = 1;
  } else if (!pcl && IsLetter(b)) {
    first_ = Upper(b);
    firstLower_ = IsLower(b);
    state_ = State::kMnemonic;
  }
  return true;
}

void Reader::BeginInstruction(char first, char second, bool lowerCase) {
  command_.kind = Command::kInstruction;
  command_.name.assign({first, second});
  command_.numbers.clear();
  command_.text.clear();
  command_.steps.clear();
  command_.continues = false;
  // One bit for each pair of letters: "pu" sets 15 * 26 + 20 = 410. Both letters must already be
  // upper case for the index to stay in range.
  if (lowerCase) notes_.lowerCaseMnemonics.set((first - 'A') * 26 + (second - 'A'));

  const std::string& name = command_.name;
  if (Is(name, "LB") || Is(name, "BL") || Is(name, "WD")) {
    state_ = State::kLabel;
  } else if (Is(name, "DT")) {
    state_ = State::kTerminatorByte;
  } else if (Is(name, "SM")) {
    state_ = State::kSymbolByte;
  } else if (Is(name, "CO")) {
    state_ = State::kComment;
  } else if (Is(name, "PE")) {
    state_ = State::kEncoded;
    sevenBit_ = false;
    fractionalBits_ = 0;
    nextIsPen_ = nextIsFraction_ = nextPenUp_ = nextAbsolute_ = haveX_ = false;
    accumulator_ = 0;
    digits_ = 0;
    runEmitted_ = false;
  } else {
    BeginParameters(false);
  }
}

// endable tells whether the instruction may count as whole at the end of input before any
// parameter has been read.
void Reader::BeginParameters(bool endable) {
  state_ = State::kParameters;
  inNumber_ = false;
  afterComma_ = false;
  endable_ = endable;
  splittable_ = IsMove(command_.name);
}

void Reader::StartNumber() {
  inNumber_ = true;
  numberLength_ = 0;
  numberHasDigits_ = numberHasPoint_ = numberTooLong_ = numberSignificant_ = false;
  wholeValue_ = 0;
  wholeDigits_ = 0;
  afterComma_ = false;
  endable_ = false;
}

// Leading zeros are noted as digits but not stored, so they use up no room in number_ and "000" is
// still a number.
void Reader::TakeDigit(std::uint8_t b) {
  if (!inNumber_) StartNumber();
  numberHasDigits_ = true;
  if (b == '0' && !numberHasPoint_ && !numberSignificant_) return;  // a leading zero
  if (!numberHasPoint_) {
    numberSignificant_ = true;
    wholeValue_ = wholeValue_ * 10 + (b - '0');
    ++wholeDigits_;
  }
  if (numberLength_ < kMaxNumberChars) {
    // When number_ is full, further decimals are simply lost, but a lost whole digit changes the
    // magnitude, so EndNumber then uses the limit.
    number_[numberLength_++] = static_cast<char>(b);
  } else if (!numberHasPoint_) {
    numberTooLong_ = true;
  }
}

bool Reader::TakeParameter(std::uint8_t b) {
  if (IsDigit(b)) {
    TakeDigit(b);
    return true;
  }
  if (b == '.') {
    // A second point begins another number: "1.5.25" reads as 1.5 and .25.
    if (inNumber_ && numberHasPoint_) EndNumber();
    if (!inNumber_) StartNumber();
    numberHasPoint_ = true;
    if (numberLength_ < kMaxNumberChars) number_[numberLength_++] = '.';
    return true;
  }
  if (b == '+' || b == '-') {
    // A sign separates numbers without a comma: "10-5" reads as 10 and -5.
    EndNumber();
    StartNumber();
    if (b == '-') number_[numberLength_++] = '-';
    return true;
  }
  EndNumber();
  if (b == ',') {
    afterComma_ = true;
    endable_ = false;
    return true;
  }
  if (IsBlank(b)) {
    // After a comma another parameter is still due, so a blank does not make the instruction
    // complete.
    endable_ = !afterComma_;
    return true;
  }
  if (b == '"') {
    endable_ = false;
    state_ = State::kQuoted;
    return true;
  }
  EndInstruction();
  return b == ';';  // anything else ends the instruction and is read again
}

// Turns the collected digits into a value. Short whole numbers come from wholeValue_, the rest are
// parsed from number_, and the sign is applied last so that the limit holds for both signs.
void Reader::EndNumber() {
  if (!inNumber_) return;
  inNumber_ = false;
  if (!numberHasDigits_) return;  // a sign or a point alone is no number
  const bool negative = numberLength_ > 0 && number_[0] == '-';
  double value = 0;
  if (numberTooLong_) {
    value = kNumberLimit;
  } else if (!numberHasPoint_ && wholeDigits_ <= kExactDigits) {
    value = static_cast<double>(wholeValue_);
  } else {
    const char* first = number_ + (negative ? 1 : 0);
    const char* last = number_ + numberLength_;
    // "0." leaves only the point in number_, since the zero was not stored; the value then stays
    // 0.
    if (first != last && !(last - first == 1 && *first == '.')) {
      std::from_chars(first, last, value);
      value = std::min(value, kNumberLimit);
    }
  }
  // Keeps "-0" from becoming a negative zero.
  if (negative && value != 0) value = -value;
  AddNumber(value);
}

// A full list is handed on only when one more number arrives, so a move with exactly kMaxNumbers
// values is not followed by an empty record. Later pieces are marked with continues.
void Reader::AddNumber(double value) {
  if (command_.numbers.size() >= kMaxNumbers) {
    if (!splittable_) return;  // the rest of an over-long list is passed over
    Hand();
    command_.numbers.clear();
    command_.continues = true;
  }
  command_.numbers.push_back(value);
}

bool Reader::TakeEncoded(std::uint8_t b) {
  switch (b) {
    case ';':
    case kEsc:
      // "PE;" is handed on even without steps, but when AddStep has just handed over the last full
      // run no empty one follows.
      if (!command_.steps.empty() || !runEmitted_) Hand();
      state_ = Rest();
      return b == ';';
    case ':': nextIsPen_ = true; return true;
    case '<': nextPenUp_ = true; return true;
    case '>': nextIsFraction_ = true; return true;
    case '=': nextAbsolute_ = true; return true;
    case '7': sevenBit_ = true; return true;
    default: break;
  }
  // Digits: base 64 in 8-bit mode, base 32 in 7-bit mode, lowest first; the
  // last digit of a value is marked by its range. Other bytes are passed over.
  int digit = -1;
  bool last = false;
  int shift = 6;
  if (sevenBit_) {
    shift = 5;
    if (b >= 63 && b <= 94) {
      digit = b - 63;
    } else if (b >= 95 && b <= 126) {
      digit = b - 95;
      last = true;
    }
  } else if (b >= 63 && b <= 126) {
    digit = b - 63;
  } else if (b >= 191 && b <= 254) {
    digit = b - 191;
    last = true;
  }
  if (digit < 0) return true;
  // Digits beyond 60 bits would overflow; they are passed over.
  if ((digits_ + 1) * shift <= 60) {
    accumulator_ |= static_cast<std::uint64_t>(digit) << (digits_ * shift);
    ++digits_;
  }
  if (last) {
    const std::uint64_t n = accumulator_;
    accumulator_ = 0;
    digits_ = 0;
    const auto half = static_cast<std::int64_t>(n >> 1);
    // The lowest bit is the sign. In 8-bit mode bytes 71 and 194 are the digits 8 and 3: 8 + 3 *
    // 64 = 200, which gives 100, while 201 would give -100.
    DecodedValue((n & 1) ? -half : half);
  }
  return true;
}

// Gives a decoded value its meaning: a fraction size, a pen, or by turns x and y. Only coordinates
// are scaled.
void Reader::DecodedValue(std::int64_t value) {
  if (nextIsFraction_) {
    nextIsFraction_ = false;
    // Stays in force until the next PE: with 2 fractional bits a value of 10 becomes 2.5.
    fractionalBits_ = static_cast<int>(std::clamp<std::int64_t>(value, 0, 52));
    return;
  }
  if (nextIsPen_) {
    nextIsPen_ = false;
    PolylineStep step;
    step.kind = PolylineStep::kSelectPen;
    step.pen = static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    AddStep(step);
    return;
  }
  const double scaled = std::ldexp(static_cast<double>(value), -fractionalBits_);
  if (!haveX_) {
    haveX_ = true;
    x_ = scaled;
    return;
  }
  haveX_ = false;
  PolylineStep step;
  step.kind = PolylineStep::kMove;
  step.x = x_;
  step.y = scaled;
  step.penUp = nextPenUp_;
  step.absolute = nextAbsolute_;
  // Cleared only once y is in, so a prefix given before x holds for the whole pair and for no
  // later one.
  nextPenUp_ = nextAbsolute_ = false;
  AddStep(step);
}

// Hands the run over as soon as it is full, unlike AddNumber, which is why runEmitted_ has to be
// remembered.
void Reader::AddStep(const PolylineStep& step) {
  command_.steps.push_back(step);
  if (command_.steps.size() < kMaxPolylineSteps) return;
  Hand();
  runEmitted_ = true;
  command_.steps.clear();
  command_.continues = true;
}

bool Reader::TakeEscape(std::uint8_t b) {
  // Must come before the range test below, which also includes '.'.
  if (b == '.') {
    EnvelopeSeen();
    state_ = State::kDeviceControl;
    return true;
  }
  if (b >= 0x21 && b <= 0x2F) {  // a parameterized PCL sequence
    EnvelopeSeen();
    pclIntroducer_ = b;
    pclValue_.clear();
    state_ = State::kPclGroup;
    return true;
  }
  if (b == kEsc) return true;
  if (b == 'E') {  // PCL reset: what follows is PCL until it enters HP-GL/2
    EnvelopeSeen();
    pcl_ = true;
    leftPlot_ = true;
    labelTerminator_ = kEtx;
    keepTerminator_ = false;
    state_ = Rest();
    return true;
  }
  if (pcl_ && b >= 0x30 && b <= 0x7E) {  // a two-character PCL sequence
    state_ = Rest();
    return true;
  }
  // In HP-GL an ESC that begins no envelope is a stray byte.
  state_ = Rest();
  // Only the ESC is lost; the byte after it is read again and may begin an instruction.
  return false;
}

bool Reader::TakePcl(std::uint8_t b) {
  if (IsDigit(b) || b == '+' || b == '-' || b == '.') {
    if (pclValue_.size() < kMaxPclValueChars) pclValue_.push_back(static_cast<char>(b));
    return true;
  }
  if (b >= 0x60 && b <= 0x7E) {  // a parameter of a combined sequence: more follow
    // Taken before the text is cleared for the next parameter.
    const std::uint64_t count = PclValue();
    pclValue_.clear();
    if (b == 'w' && count > 0) {
      dataLeft_ = count;
      // The combined sequence goes on after its data, so reading resumes at the next value.
      afterData_ = State::kPclValue;
      state_ = State::kPclData;
    }
    return true;
  }
  if (b >= 0x40 && b <= 0x5E) {
    EndPclSequence(b);
    return true;
  }
  state_ = Rest();  // not PCL after all
  return false;
}

// from_chars accepts no leading '+', so it is skipped. Parsing stops at a point, "12.5" giving 12,
// and an empty, negative or overflowing value counts as 0.
std::uint64_t Reader::PclValue() const {
  std::int64_t value = 0;
  const char* first = pclValue_.data();
  const char* last = first + pclValue_.size();
  if (first != last && *first == '+') ++first;
  std::from_chars(first, last, value);
  return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

void Reader::EndPclSequence(std::uint8_t terminator) {
  if (pclIntroducer_ == '%') {
    notes_.languageSwitch = true;
    if (terminator == 'B') {
      EnterHpgl();
    } else if (terminator == 'A' || terminator == 'X') {  // back to PCL, or the job ends
      pcl_ = true;
      leftPlot_ = true;
    }
  }
  // Follows the language switch above, so that both the resting state and afterData_ suit the new
  // language.
  state_ = Rest();
  // Data blocks: ESC * b # W and the like, and ESC & p # X (transparent data).
  const bool data =
      terminator == 'W' || (pclIntroducer_ == '&' && pclGroup_ == 'p' && terminator == 'X');
  const std::uint64_t count = data ? PclValue() : 0;
  if (count > 0) {
    dataLeft_ = count;
    afterData_ = state_;
    state_ = State::kPclData;
  }
}

// A plot start is emitted only when an earlier plot was left and had content, so the first entry
// and empty plots produce none. It bypasses Hand, which would mark the new plot as having content.
void Reader::EnterHpgl() {
  pcl_ = false;
  if (leftPlot_ && plotHasContent_) {
    Command start;
    start.kind = Command::kPlotStart;
    emit_(start);
    plotHasContent_ = false;
  }
  leftPlot_ = false;
}

void Reader::EnvelopeSeen() {
  // Counts only while no instruction has been handed on yet.
  if (!emittedAny_) notes_.envelopeFirst = true;
}

void Reader::Hand() {
  emittedAny_ = true;
  plotHasContent_ = true;
  emit_(command_);
}

void Reader::EndInstruction() {
  const std::string& name = command_.name;
  // The terminator is the reader's own business as well as the receiver's, since it decides where
  // the next label ends.
  if (Is(name, "DT")) {
    labelTerminator_ = command_.text.empty() ? kEtx : static_cast<std::uint8_t>(command_.text[0]);
    // "DT*,0;" keeps the '*' at the end of the label text; without a mode, or with any other, it
    // is dropped.
    keepTerminator_ =
        !command_.text.empty() && !command_.numbers.empty() && command_.numbers[0] == 0;
  } else if (Is(name, "IN") || Is(name, "DF")) {
    labelTerminator_ = kEtx;
    keepTerminator_ = false;
  }
  Hand();
  state_ = Rest();
}

// Names an instruction that could be complete although its end has not been seen: "PU" and "PU1 "
// qualify, "PU1" and "PU1," do not. The view refers to command_ and lasts only until the next
// instruction.
std::string_view Reader::Pending() const {
  if (state_ != State::kParameters || inNumber_ || afterComma_) return {};
  // Right after the mnemonic, or after a parameter and a blank.
  if (!endable_ && !command_.numbers.empty()) return {};
  return command_.name;
}

bool Reader::EndPending() {
  if (Pending().empty()) return false;
  EndInstruction();
  return true;
}

// Returns true when the input stopped inside something unfinished, which is then dropped.
bool Reader::Finish() {
  bool cut = false;
  for (bool again = true; again;) {
    again = false;
    switch (state_) {
      case State::kIdle:
      case State::kPclText:
      case State::kMnemonic:  // a lone letter
      case State::kPjlLine:   // a line ended by the end of the input
        break;
      case State::kPjlMatch: {
        const std::size_t matched = pjlMatched_;
        state_ = Rest();
        for (std::size_t i = 1; i < matched; ++i) Step(static_cast<std::uint8_t>(kPjl[i]));
        // The replayed letters may have begun an instruction, as "PJ" does, so the new state is
        // judged in turn.
        again = true;
        break;
      }
      case State::kParameters:
        // Stricter than Pending: a bare "PU" or an open number counts as cut, because more might
        // have followed.
        if (!inNumber_ && endable_) {
          EndInstruction();
        } else {
          cut = true;
        }
        break;
      default: cut = true; break;
    }
  }
  Reset();
  return cut;
}

// notes_ is left as it is. The members not listed are set again when an instruction or escape
// sequence begins.
void Reader::Reset() {
  state_ = State::kIdle;
  pcl_ = false;
  emittedAny_ = false;
  plotHasContent_ = false;
  leftPlot_ = false;
  labelTerminator_ = kEtx;
  keepTerminator_ = false;
  inNumber_ = false;
  dataLeft_ = 0;
  accumulator_ = 0;
  digits_ = 0;
}

}  // namespace hpgl::standard
