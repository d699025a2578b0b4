/*
 * Decides whether a name can be printed as it stands and, if not, builds its $'...' form. Two
 * passes walk the name with the same UTF-8 check: the first stops at a control character or a byte
 * that starts no accepted character, and the second, run only after such a find, copies or escapes
 * piece by piece.
 */
#include "platform/vcl/shell_quote.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 character at `at` (not overlong, no
// surrogate, at most U+10FFFF); 0 when the bytes there are none.
std::size_t Utf8Length(const AnsiString& text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(at);
  std::size_t length;
  unsigned code;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + k) & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to 0x2F,
  // below 0x80, so this overlong slash is refused.
  constexpr unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // C1 controls (U+0080..U+009F) move a terminal as the C0 ones do.
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

AnsiString ShellQuoted(const AnsiString& Name) {
  bool plain = true;
  for (std::size_t i = 0; i < Name.size() && plain;) {
    const std::size_t length = Utf8Length(Name, i);
    plain = length > 0 && !(length == 1 && IsControl(static_cast<unsigned char>(Name[i])));
    // A length of 0 leaves i in place, but plain is then false and ends the loop.
    i += length;
  }
  if (plain) return Name;
  AnsiString quoted = "$'";
  for (std::size_t i = 0; i < Name.size();) {
    const std::size_t length = Utf8Length(Name, i);
    const unsigned char c = static_cast<unsigned char>(Name[i]);
    if (length > 1) {
      quoted += Name.substr(i, length);
      i += length;
      continue;
    }
    // Moves one byte even when length is 0, so the scan goes on: U+0085, bytes C2 85, comes out as
    // \xC2\x85.
    ++i;
    switch (c) {
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      case '\r': quoted += "\\r"; break;
      case 0x1B: quoted += "\\E"; break;
      case '\\': quoted += "\\\\"; break;
      case '\'': quoted += "\\'"; break;
      default:
        if (length == 1 && !IsControl(c)) {
          quoted += static_cast<char>(c);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          quoted += hex;
        }
    }
  }
  return quoted + "'";
}
