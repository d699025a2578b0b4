// The in-band marks of a tty's received bytes: data, error bits and breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/comm.h"
#include "platform/win32/serial_marks.h"

namespace {

using win32_internal::MarkDecoder;
using win32_internal::UnmarkedInput;

// Checks the decoder that takes a tty's in-band marks out of the received bytes. FF FF stands for
// one data byte FF, FF 00 00 for a break, and FF 00 x for a byte x received with an error. Each
// row is decoded whole and in small pieces, and the data, the error bits and the break count must
// come out the same. A separate test covers a mark cut short by Reset.
struct MarkCase {
  const char* name;
  std::string raw;
  bool parity;
  std::string data;
  DWORD errors;
  int breaks;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

std::string Bytes(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }

UnmarkedInput DecodeInPieces(const std::string& raw, bool parity, std::size_t piece) {
  MarkDecoder decoder;
  decoder.SetParityEnabled(parity);
  // One decoder and one result serve all the pieces, so a mark left unfinished by one call is
  // completed by the next and the output adds up.
  UnmarkedInput out;
  for (std::size_t at = 0; at < raw.size(); at += piece) {
    const std::string part = raw.substr(at, piece);
    decoder.Decode(reinterpret_cast<const BYTE*>(part.data()), part.size(), &out);
  }
  return out;
}

class MarkDecoding : public ::testing::TestWithParam<MarkCase> {};

// The same result whether the bytes come in one read or split anywhere.
TEST_P(MarkDecoding, GivesDataErrorsAndBreaksWhateverTheReadBoundaries) {
  const MarkCase& c = GetParam();
  // The first size passes everything in a single call; sizes 1, 2 and 3 cut the three-byte marks
  // at different places.
  for (std::size_t piece : {c.raw.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    const UnmarkedInput out = DecodeInPieces(c.raw, c.parity, piece);
    EXPECT_EQ(Bytes(out.data), c.data) << "pieces of " << piece;
    EXPECT_EQ(out.errors, c.errors) << "pieces of " << piece;
    EXPECT_EQ(out.breaks, c.breaks) << "pieces of " << piece;
  }
}

// The lengths are explicit because k00, built as a plain C string, would be empty.
const std::string kFF("\377", 1);
const std::string k00("\0", 1);

// Two breaks still set the single CE_BREAK bit, so only the counter tells them from one. FF 00 x
// counts as a parity error when parity is on and as a framing error otherwise. In FF 00 FF the
// last byte is the damaged data byte, not the start of another mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkDecoding,
    ::testing::Values(
        MarkCase{"PlainText", "PU100,200;", false, "PU100,200;", 0, 0},
        MarkCase{"NulIsData", "A" + k00 + "B", false, "A" + k00 + "B", 0, 0},
        MarkCase{"DoubledFFIsOneFF", kFF + kFF, false, kFF, 0, 0},
        MarkCase{"FFThenNulAsData", kFF + kFF + k00, false, kFF + k00, 0, 0},
        MarkCase{"ManyFF", kFF + kFF + kFF + kFF + kFF + kFF, false, kFF + kFF + kFF, 0, 0},
        MarkCase{"Break", "A" + kFF + k00 + k00 + "B", false, "AB", CE_BREAK, 1},
        MarkCase{"TwoBreaks", kFF + k00 + k00 + kFF + k00 + k00, false, "", CE_BREAK, 2},
        MarkCase{"FramingErrorWithoutParity", kFF + k00 + "x", false, "x", CE_FRAME, 0},
        MarkCase{"ParityErrorWithParity", kFF + k00 + "x", true, "x", CE_RXPARITY, 0},
        MarkCase{"ErroredFF", kFF + k00 + kFF, false, kFF, CE_FRAME, 0},
        MarkCase{"ErrorThenBreakThenData", kFF + k00 + "a" + kFF + k00 + k00 + kFF + kFF, false,
                 "a" + kFF, CE_FRAME | CE_BREAK, 1},
        MarkCase{"StrayFFKeepsBothBytes", kFF + "Q", false, kFF + "Q", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkDecoder, UnfinishedMarkWaitsForTheNextReadAndResetForgetsIt) {
  MarkDecoder decoder;
  UnmarkedInput out;
  const BYTE first[] = {'a', 0xFF, 0x00};
  decoder.Decode(first, sizeof first, &out);
  EXPECT_EQ(Bytes(out.data), "a");
  EXPECT_EQ(out.errors, 0u);
  decoder.Reset();
  const BYTE second[] = {0x00, 'b'};
  decoder.Decode(second, sizeof second, &out);
  // Had Reset not dropped the pending FF 00, the next 00 would have completed a break. Now it is
  // plain data, added after the "a" still held in out.
  EXPECT_EQ(Bytes(out.data), std::string("a\0b", 3));
  EXPECT_EQ(out.breaks, 0);
}

}  // namespace
