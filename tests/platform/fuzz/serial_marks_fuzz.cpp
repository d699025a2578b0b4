// libFuzzer target for the decoder of the tty's in-band marks (PARMRK).
//
// Two properties, on any bytes:
// - Split anywhere: the bytes decoded in pieces of any sizes give what they
//   give in one piece (a mark split across two reads is kept whole).
// - Round trip: a stream of data bytes, breaks and bytes with a line error,
//   marked as the line discipline marks them, decodes to that stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/comm.h"
#include "platform/win32/serial_marks.h"

namespace {

using win32_internal::MarkDecoder;
using win32_internal::UnmarkedInput;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "serial_marks_fuzz: %s\n", what);
    std::abort();
  }
}

bool Same(const UnmarkedInput& a, const UnmarkedInput& b) {
  return a.data == b.data && a.errors == b.errors && a.breaks == b.breaks &&
         a.errorMarks == b.errorMarks;
}

// The first byte chooses the parity and the sizes of the pieces.
void SplitAnywhere(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const bool parity = (data[0] & 1) != 0;
  unsigned seed = data[0];
  const BYTE* raw = data + 1;
  const std::size_t length = size - 1;

  MarkDecoder whole;
  whole.SetParityEnabled(parity);
  UnmarkedInput once;
  whole.Decode(raw, length, &once);

  MarkDecoder pieces;
  pieces.SetParityEnabled(parity);
  UnmarkedInput split;
  for (std::size_t at = 0; at < length;) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t piece = std::min<std::size_t>(length - at, (seed >> 16) % 5);  // 0 to 4 bytes
    pieces.Decode(raw + at, piece, &split);
    at += piece;
  }
  Check(Same(once, split), "pieces decode otherwise than the whole");
}

// Each pair of bytes is one event: its first byte the kind, its second the
// byte received.
void RoundTrip(const std::uint8_t* data, std::size_t size) {
  const bool parity = size % 2 == 1;
  std::vector<BYTE> marked;
  UnmarkedInput expected;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t kind = data[i] % 8;
    const BYTE c = data[i + 1];
    if (kind == 0 || (kind == 1 && c == 0)) {  // an errored NUL looks like a break: it is one
      marked.insert(marked.end(), {0xFF, 0x00, 0x00});
      expected.errors |= CE_BREAK;
      ++expected.breaks;
    } else if (kind == 1) {
      marked.insert(marked.end(), {0xFF, 0x00, c});
      expected.errors |= parity ? CE_RXPARITY : CE_FRAME;
      ++expected.errorMarks;
      expected.data.push_back(c);
    } else {
      marked.push_back(c);
      if (c == 0xFF) marked.push_back(0xFF);
      expected.data.push_back(c);
    }
  }
  MarkDecoder decoder;
  decoder.SetParityEnabled(parity);
  UnmarkedInput decoded;
  decoder.Decode(marked.data(), marked.size(), &decoded);
  Check(Same(decoded, expected), "marked stream does not decode to what was marked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SplitAnywhere(data, size);
  RoundTrip(data, size);
  return 0;
}
