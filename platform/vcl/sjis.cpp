// Shift-JIS -> UTF-8 through iconv. Each call opens its own converter, so
// the function is safe on any thread.
#include "platform/vcl/sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr const char* kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

class Converter {
 public:
  Converter(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(FHandle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; returns false at a sequence it cannot take,
  // with `in`/`inLeft` at that sequence.
  bool Step(char*& in, size_t& inLeft, std::string& out) {
    char buffer[256];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(FHandle, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (result == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }
  void Reset() { iconv(FHandle, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t FHandle;
};

// Converts `text`; at each sequence that fails, appends `replacement` and
// skips `skip(in)` bytes.
template <class Skip>
std::string Convert(const char* to, const char* from, const std::string& text,
                    const char* replacement, Skip skip) {
  Converter converter(to, from);
  if (!converter.Ok()) return std::string(text.size(), '?');
  std::string out;
  out.reserve(text.size() * 3 / 2);
  std::string input = text;  // iconv wants a mutable pointer
  char* in = input.data();
  size_t inLeft = input.size();
  while (!converter.Step(in, inLeft, out)) {
    out += replacement;
    const size_t n = std::min(inLeft, skip(in, inLeft));
    in += n;
    inLeft -= n;
    converter.Reset();
  }
  return out;
}

}  // namespace

std::string SjisToUtf8(const AnsiString& text) {
  // A byte that starts no valid character becomes one replacement character;
  // the next byte is tried afresh, so a broken lead byte does not swallow
  // the ASCII character after it.
  return Convert("UTF-8", "CP932", text, kReplacementUtf8,
                 [](const char*, size_t) { return size_t{1}; });
}
