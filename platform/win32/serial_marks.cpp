// Undoing the tty's in-band marks (PARMRK) on received bytes.
#include "platform/win32/serial_marks.h"

#include "platform/win32/comm.h"

namespace win32_internal {

void MarkDecoder::Decode(const BYTE* raw, std::size_t size, UnmarkedInput* out) {
  for (std::size_t i = 0; i < size; ++i) {
    const BYTE c = raw[i];
    switch (state_) {
      case State::kData:
        if (c == 0xFF) {
          state_ = State::kSawFF;
        } else {
          out->data.push_back(c);
        }
        break;
      case State::kSawFF:
        if (c == 0xFF) {
          out->data.push_back(0xFF);
          state_ = State::kData;
        } else if (c == 0x00) {
          state_ = State::kSawFF00;
        } else {
          // Not a sequence the line discipline makes; keep both bytes
          // rather than lose one.
          out->data.push_back(0xFF);
          out->data.push_back(c);
          state_ = State::kData;
        }
        break;
      case State::kSawFF00:
        if (c == 0x00) {
          out->errors |= CE_BREAK;
          ++out->breaks;
        } else {
          out->errors |= parity_ ? CE_RXPARITY : CE_FRAME;
          ++out->errorMarks;
          out->data.push_back(c);
        }
        state_ = State::kData;
        break;
    }
  }
}

}  // namespace win32_internal
