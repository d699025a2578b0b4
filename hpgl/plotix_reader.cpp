#include "hpgl/plotix_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "hpgl/read_error.h"

namespace hpgl::plotix {

namespace {

constexpr std::uint8_t kFirstMnemonicByte = 0x41;  // every byte below 'A' is filler
constexpr std::uint8_t kSemicolon = 0x3B;
constexpr std::uint8_t kCarriageReturn = 0x0D;

struct ByteTables {
  bool filler[256];
  bool textBytes[256];  // everything up to ';' or CR
};
constexpr ByteTables MakeTables() {
  ByteTables t{};
  for (int b = 0; b < 256; ++b) {
    t.filler[b] = b < kFirstMnemonicByte;
    t.textBytes[b] = b != kSemicolon && b != kCarriageReturn;
  }
  return t;
}
constexpr ByteTables kTables = MakeTables();

// The first byte of a two-byte character in code page 932, and the range of
// its second byte.
bool IsLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// True when the text's last byte begins a two-byte character, reading the
// pairs from its start.
bool EndsInsideCharacter(const std::string& text) {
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

// Reads the field that begins at the 1-based index `position` (past the end:
// an empty field) and moves `position` past its comma, or to length + 2 when
// the field runs to the end of the text.
std::int32_t ReadField(const std::string& text, std::int64_t& position) {
  const auto length = static_cast<std::int64_t>(text.size());
  std::size_t start = text.size();
  std::size_t end = text.size();
  if (position <= length) {
    start = static_cast<std::size_t>(position - 1);
    const std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      position = length + 2;
    } else {
      end = comma;
      position = static_cast<std::int64_t>(comma) + 2;
    }
  } else {
    position = length + 2;
  }
  // An empty field counts as digits and then has no value.
  if (start == end) throw ReadError(ReadError::kBadNumber, "");
  std::int64_t value = 0;
  for (std::size_t i = start; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return 0;
    if (value <= std::numeric_limits<std::int32_t>::max()) value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max()) {
    throw ReadError(ReadError::kBadNumber, text.substr(start, end - start));
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

bool Reader::Refill() {
  const std::span<const std::uint8_t> next = source_.Next();
  at_ = next.data();
  end_ = next.data() + next.size();
  return !next.empty();
}

std::uint8_t Reader::Take() {
  if (AtEnd()) throw ReadError(ReadError::kEndsInsideCommand, "");
  return *at_++;
}

void Reader::SkipWhile(const bool (&matches)[256]) {
  while (!AtEnd()) {
    while (at_ != end_ && matches[*at_]) ++at_;
    if (at_ != end_) return;
  }
}

void Reader::ReadText(bool whole, std::string& text) {
  text.clear();
  for (;;) {
    if (AtEnd()) throw ReadError(ReadError::kEndsInsideCommand, "");
    // The bytes at hand up to the terminator go in at once, up to the limit.
    const std::uint8_t* stop = at_;
    while (stop != end_ && kTables.textBytes[*stop]) ++stop;
    std::size_t count = static_cast<std::size_t>(stop - at_);
    if (!whole && text.size() + count > kTextByteLimit) {
      count = text.size() < kTextByteLimit ? kTextByteLimit - text.size() : 0;
    }
    text.append(reinterpret_cast<const char*>(at_), count);
    at_ += count;
    if (at_ != end_ && !kTables.textBytes[*at_]) {
      ++at_;  // the terminator
      return;
    }
    if (!whole && text.size() >= kTextByteLimit) {
      if (!EndsInsideCharacter(text)) {
        SkipWhile(kTables.textBytes);
        Take();  // the terminator
        return;
      }
      // The limit falls inside a character: its second byte comes too.
      const std::uint8_t byte = Take();
      if (!kTables.textBytes[byte]) return;
      text.push_back(static_cast<char>(byte));
    }
  }
}

bool Reader::Next(Command& command) {
  if (AtEnd()) return false;
  std::uint8_t byte = *at_++;
  if (byte < kFirstMnemonicByte) {
    SkipWhile(kTables.filler);
    if (AtEnd()) return false;
    byte = *at_++;
  }
  if (AtEnd()) return false;  // a lone mnemonic byte at the end is dropped
  command.first = byte;
  command.second = *at_++;
  ReadText(command.Is("PA"), command.text);
  return true;
}

bool IsDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ReadNumberPair(const std::string& text, std::int32_t& position, std::int32_t& x,
                    std::int32_t& y) {
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t at = position;
  if (at >= length) return false;
  if (at < 1) at = 1;  // no field begins before the first byte
  const std::int32_t first = ReadField(text, at);
  const std::int32_t second = ReadField(text, at);
  x = first;
  y = second;
  // Past the end is past the end; keep the value representable.
  position = static_cast<std::int32_t>(
      std::min<std::int64_t>(at, std::numeric_limits<std::int32_t>::max()));
  return true;
}

}  // namespace hpgl::plotix
