// Undoing the tty's in-band marks (PARMRK) on received bytes.
//
// With PARMRK and INPCK set and IGNPAR, IGNBRK and BRKINT clear, the line
// discipline passes on:
//   \377 \377    a received 0xFF (doubled so that it cannot start a mark)
//   \377 \0 \0   a break
//   \377 \0 c    the byte c, received with a parity or framing error
// Everything else is data. A mark may be split across two reads, so the
// decoder keeps an unfinished one for the next call.
//
// A parity error and a framing error look alike in the stream; without a
// driver that counts them apart, a mark counts as a parity error when the
// line has parity, else as a framing error. The errored byte is kept as
// data, as the system's driver does; a break adds no data.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/types.h"

namespace win32_internal {

struct UnmarkedInput {
  std::vector<BYTE> data;
  DWORD errors = 0;   // CE_RXPARITY, CE_FRAME, CE_BREAK
  int breaks = 0;
  int errorMarks = 0;  // bytes marked with a parity or framing error
};

class MarkDecoder {
 public:
  void SetParityEnabled(bool enabled) { parity_ = enabled; }
  // Appends what `raw` holds to `out`.
  void Decode(const BYTE* raw, std::size_t size, UnmarkedInput* out);
  // Forgets an unfinished mark (after the driver's input was flushed).
  void Reset() { state_ = State::kData; }

 private:
  enum class State { kData, kSawFF, kSawFF00 };
  State state_ = State::kData;
  bool parity_ = false;
};

}  // namespace win32_internal
