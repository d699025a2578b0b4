/*
 * Picks device-control instructions out of a received byte stream with a small state machine, one
 * byte per call, and collects the answers they cause. Take gathers an instruction's parameters and
 * hands it to Execute, which changes the settings or answers through Output. Those settings in
 * turn decide which later data bytes Take treats as handshake and whether Output sends or holds an
 * answer. State persists between calls, so an instruction may be split anywhere.
 */
#include "hpgl/device_control.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hpgl {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kMinBufferSize = 2;
constexpr std::size_t kMaxStringCharacters = 10;
// A parameter never grows past this; the 7475A takes 0..32767.
constexpr int kParameterLimit = 32767;

// Device-control instructions that take no parameters end with their letter.
bool EndsAtOnce(std::uint8_t b) { return b != 0 && std::strchr("()ABEJKLORSYZ", b) != nullptr; }

bool IsLetter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

}  // namespace

bool DeviceControl::Take(std::uint8_t byte, std::vector<std::string>& out) {
  // The loop looks at the same byte again when it turns out not to belong to the state it arrived
  // in.
  for (;;) {
    switch (state_) {
      case State::kData:
        if (byte == kEsc) {
          state_ = State::kEscape;
          return true;
        }
        // This comes before the trigger, so a byte set as both acts as the enquiry. It is consumed
        // even when there is no acknowledgement to send.
        if (enquiry_ != 0 && byte == enquiry_) {
          if (!acknowledgement_.empty()) out.push_back(acknowledgement_);
          return false;
        }
        // With nothing held, the trigger byte passes on as ordinary input.
        if (trigger_ != 0 && byte == trigger_ && !held_.empty()) {
          for (std::string& answer : held_) out.push_back(std::move(answer));
          held_.clear();
          return false;
        }
        return true;
      case State::kEscape:
        if (byte == '.') {
          state_ = State::kLetter;
          return true;
        }
        state_ = State::kData;
        // In ESC ESC . the second ESC is thus seen as data and starts a new escape.
        continue;  // not ours: the byte is looked at as data
      case State::kLetter:
        parameters_.clear();
        inNumber_ = negative_ = false;
        letter_ = static_cast<char>(byte);
        if (EndsAtOnce(byte)) {
          state_ = State::kData;
          Execute(out);
          return true;
        }
        if (IsLetter(byte) || byte == '@') {
          // One omitted parameter is there from the start, so back() is valid throughout the
          // parameter state.
          parameters_.emplace_back();
          state_ = State::kParameters;
          return true;
        }
        state_ = State::kData;
        continue;
      case State::kParameters:
        if (byte >= '0' && byte <= '9') {
          std::optional<int>& value = parameters_.back();
          const int digit = byte - '0';
          // The old value is at most 32767, so ten times it plus 9 fits an int; 99999 ends as
          // 32767.
          value = std::min(kParameterLimit, value.value_or(0) * 10 + digit);
          inNumber_ = true;
          return true;
        }
        if (byte == '-' || byte == '+') {
          negative_ = byte == '-';
          return true;
        }
        if (byte == ' ') return true;
        if (byte == ';') {
          // The sign waits until the number is complete; a sign without digits leaves the
          // parameter omitted.
          if (negative_ && parameters_.back()) parameters_.back() = -*parameters_.back();
          negative_ = inNumber_ = false;
          if (parameters_.size() < kMaxParameters) parameters_.emplace_back();
          return true;
        }
        // The last parameter has no semicolon after it, so its sign is applied here.
        if (negative_ && parameters_.back()) parameters_.back() = -*parameters_.back();
        state_ = State::kData;
        Execute(out);
        if (byte == ':') return true;
        // In ESC.@512P the P ends the instruction, sets the size to 512 and is then handled as
        // data.
        continue;  // the instruction ended without its colon
    }
  }
}

void DeviceControl::Output(std::string_view answer, std::vector<std::string>& out) {
  // The frame is built now, so a held answer keeps the initiator and terminator in force when it
  // was made.
  std::string framed = initiator_;
  framed += answer;
  framed += terminator_;
  if (trigger_ != 0) {
    held_.push_back(std::move(framed));
  } else {
    out.push_back(std::move(framed));
  }
}

bool DeviceControl::TakeInstructionSeen() { return std::exchange(seen_, false); }

std::optional<int> DeviceControl::Parameter(std::size_t i) const {
  if (i >= parameters_.size() || !parameters_[i] || *parameters_[i] == 0) return std::nullopt;
  return parameters_[i];
}

std::string DeviceControl::Characters(std::size_t from, std::size_t count) const {
  std::string text;
  for (std::size_t i = from; i < from + count && i < parameters_.size(); ++i) {
    // Omitted and out-of-range codes are skipped and do not end the string.
    if (auto value = Parameter(i); value && *value > 0 && *value < 256) {
      text += static_cast<char>(*value);
    }
  }
  return text;
}

// The buffer size is kept, while answers still held are discarded unsent.
void DeviceControl::ResetHandshake() {
  xoffThreshold_ = 0;
  enquiry_ = 0;
  acknowledgement_.clear();
  xoff_.clear();
  trigger_ = 0;
  terminator_ = "\r";
  initiator_.clear();
  held_.clear();
}

void DeviceControl::Execute(std::vector<std::string>& out) {
  seen_ = true;
  switch (letter_) {
    case 'B':  // the buffer is always empty: all of it is free
    case 'L': Output(std::to_string(bufferSize_), out); break;
    case 'O': Output("8", out); break;
    case 'E': Output("0", out); break;
    case '@':
      // A size of 1 becomes 2 and 5000 becomes 1024.
      bufferSize_ = std::clamp(Parameter(0).value_or(kBufferSize), kMinBufferSize, kBufferSize);
      break;
    case 'H':
    case 'I':
      // ESC.I's first parameter is also the Xoff threshold.
      if (letter_ == 'I') xoffThreshold_ = std::clamp(Parameter(0).value_or(0), 0, bufferSize_);
      enquiry_ = Parameter(1).value_or(0);
      acknowledgement_ = Characters(2, kMaxStringCharacters);
      break;
    case 'M': {
      trigger_ = Parameter(1).value_or(0);
      // ESC.M;17;;13;10: gives trigger 17 and the terminator CR LF, from parameters 3 and 4,
      // counted from 0.
      const std::string terminator = Characters(3, 2);
      terminator_ = terminator.empty() ? "\r" : terminator;
      initiator_ = Characters(5, 1);
      // Without a trigger nothing would release the held answers later, so they go out now.
      if (trigger_ == 0) {
        for (std::string& answer : held_) out.push_back(std::move(answer));
        held_.clear();
      }
      break;
    }
    case 'N': xoff_ = Characters(1, kMaxStringCharacters); break;
    case 'R': ResetHandshake(); break;
    case 'J': held_.clear(); break;
    default: break;
  }
}

}  // namespace hpgl
