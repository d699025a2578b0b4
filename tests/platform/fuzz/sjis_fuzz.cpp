// libFuzzer target for the code page 932 decoder: whatever the bytes, the
// text is valid UTF-8 (no stray, overlong or surrogate sequence, nothing
// above U+10FFFF), and text of printable ASCII passes unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vcl/sjis.h"

namespace {

// Decodes each input once with SjisToUtf8 and judges the result with a separate, strict walk over
// its UTF-8 sequences. A broken property ends in abort, which libFuzzer reports as a crash
// together with the input.
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "sjis_fuzz: %s\n", what);
    std::abort();
  }
}

bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length;
    std::uint32_t code;
    if (c < 0x80) {
      length = 1;
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // Tested before the continuation bytes are read, so that byte(i + k) stays inside the text.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by the sequence's length: the least code point that needs so many bytes. C0 AF gives
    // 0x2F, below smallest[2] = 0x80, and so counts as overlong.
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = SjisToUtf8(bytes);
  Check(ValidUtf8(text), "the decoded text is not valid UTF-8");
  Check(size == 0 || !text.empty(), "bytes decoded to nothing");
  // An empty input leaves this true and so must decode to an empty text; 0x5C and 0x7E are not
  // held to pass unchanged.
  bool printableAscii = true;
  for (const unsigned char c : bytes)
    printableAscii = printableAscii && c >= 0x20 && c < 0x7F && c != 0x5C && c != 0x7E;
  if (printableAscii) Check(text == bytes, "printable ASCII changed");
  return 0;
}
