#include "platform/vcl/png_encoder.h"

#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxPaletteSize = 256;

// A buffer whose every byte is written before it is read: not cleared first.
using Bytes = std::unique_ptr<std::uint8_t[]>;

// Indexed images whose packed rows take up to this many bytes are packed
// whole and compressed by RunDeflater, several times faster than zlib;
// larger ones (and RGB images) stream through libpng, so that a very large
// picture is not held twice.
constexpr std::size_t kWholeImageBytes = std::size_t{64} << 20;

// The colour's index in the palette, where a new colour is added; false
// when it is new and the palette full.
bool IndexOf(std::vector<QRgb>& palette, QRgb colour, std::size_t& index) {
  index = static_cast<std::size_t>(std::find(palette.begin(), palette.end(), colour) -
                                   palette.begin());
  if (index < palette.size()) return true;
  if (palette.size() == kMaxPaletteSize) return false;
  palette.push_back(colour);
  return true;
}

// Where the run of row[x]'s pixel that begins at x ends. Sixteen pixels are
// compared at a time where the processor has vector registers, eight as four
// words whose differences are or-ed together: one branch for 64 or 32 bytes
// of a plot's long runs.
int RunEnd(const QRgb* row, int x, int width) {
  const std::uint64_t pair = std::uint64_t{row[x]} << 32 | row[x];
  int end = x + 1;
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(row[x]));
  for (; end + 16 <= width; end += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(row + end);
    __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(at), four);
    same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(at + 1), four));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(at + 2), four));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(at + 3), four));
    if (_mm_movemask_epi8(same) == 0xFFFF) continue;
    // The first of the four that differs tells where.
    for (int k = 0;; ++k) {
      const unsigned equal =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(at + k), four)));
      if (equal != 0xFFFF) return end + 4 * k + std::countr_zero(~equal) / 4;
    }
  }
#endif
  for (std::uint64_t w[4]; end + 8 <= width; end += 8) {
    std::memcpy(w, row + end, sizeof w);
    if (((w[0] ^ pair) | (w[1] ^ pair) | (w[2] ^ pair) | (w[3] ^ pair)) != 0) break;
  }
  while (end < width && row[end] == row[x]) ++end;
  return end;
}

// The image as palette indexes, one byte per pixel, and its colours in order
// of first appearance; false when there are more colours than a palette
// holds. One pass: a plot is long runs of one colour, mostly white, so a run
// is followed eight pixels a comparison and costs one look-up.
bool IndexImage(const QImage& image, std::vector<QRgb>& palette, Bytes& indexes) {
  const int width = image.width();
  const int height = image.height();
  indexes.reset(
      new std::uint8_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
  std::uint8_t* out = indexes.get();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < width) {
      const QRgb pixel = row[x];
      const int end = RunEnd(row, x, width);
      std::size_t index = 0;
      if (!IndexOf(palette, pixel | 0xFF000000u, index)) return false;
      std::memset(out + x, static_cast<int>(index), static_cast<std::size_t>(end - x));
      x = end;
    }
    out += width;
  }
  return true;
}

int BitDepthFor(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// A row of indexes packed at the bit depth, leftmost pixel in the high bits.
// The depth is a template argument, so that the loop over a byte's pixels
// unrolls: this runs for every pixel of every picture.
template <int Depth>
void PackIndexesAt(const std::uint8_t* indexes, int width, std::uint8_t* to) {
  constexpr int kPerByte = 8 / Depth;
  const int whole = width / kPerByte * kPerByte;
  int x = 0;
  if constexpr (Depth < 8) {
    // Eight pixels of one colour, as most of a plot's are, make Depth bytes
    // of one value.
    for (std::uint64_t eight = 0; x + 8 <= whole; x += 8) {
      std::memcpy(&eight, indexes + x, 8);
      if (eight == 0x0101010101010101ull * indexes[x]) {
        std::memset(to, indexes[x] * (0xFF / ((1 << Depth) - 1)), Depth);
        to += Depth;
        continue;
      }
      for (int k = 0; k < 8; k += kPerByte, ++to) {
        unsigned byte = 0;
        for (int j = 0; j < kPerByte; ++j) byte = (byte << Depth) | indexes[x + k + j];
        *to = static_cast<std::uint8_t>(byte);
      }
    }
  }
  for (; x < whole; x += kPerByte, ++to) {
    unsigned byte = 0;
    for (int k = 0; k < kPerByte; ++k) byte = (byte << Depth) | indexes[x + k];
    *to = static_cast<std::uint8_t>(byte);
  }
  if (x < width) {  // the last byte of the row, padded with index 0
    unsigned byte = 0;
    for (int k = 0; k < kPerByte; ++k) byte = (byte << Depth) | (x + k < width ? indexes[x + k] : 0u);
    *to = static_cast<std::uint8_t>(byte);
  }
}

void PackIndexes(const std::uint8_t* indexes, int width, int depth, std::vector<png_byte>& out) {
  switch (depth) {
    case 1: PackIndexesAt<1>(indexes, width, out.data()); break;
    case 2: PackIndexesAt<2>(indexes, width, out.data()); break;
    case 4: PackIndexesAt<4>(indexes, width, out.data()); break;
    default: std::memcpy(out.data(), indexes, static_cast<std::size_t>(width)); break;
  }
}

// The image's rows packed at the palette's bit depth, each behind its filter
// byte (0: none), made in one pass over the pixels: each run of one colour is
// written as whole bytes of its index (and the pixels of the bytes it shares
// with its neighbours), so a plot's long runs cost no work per pixel. The
// depth follows the colours seen so far; when one more colour needs a deeper
// one, the rows done are packed again, which happens at most three times.
class PackedImage {
 public:
  enum Outcome { kPacked, kTooManyColours, kTooLarge };

  PackedImage(int width, int height) : width_(width), height_(height) {}

  // kTooManyColours when the image has more colours than a palette holds,
  // kTooLarge when its rows would take more than kWholeImageBytes.
  Outcome Pack(const QImage& image, std::vector<QRgb>& palette) {
    // The colours of every few rows first: the rows are then packed at the
    // depth they most likely end at, and seldom packed again (a colour that
    // only rows left out have deepens them as below).
    for (int y = 0; y < height_; y += kSampleStep) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < width_;) {
        const int end = RunEnd(row, x, width_);
        std::size_t index = 0;
        if (!IndexOf(palette, row[x] | 0xFF000000u, index)) return kTooManyColours;
        x = end;
      }
    }
    if (!Reserve(BitDepthFor(palette.size()))) return kTooLarge;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * sizeof(QRgb);
    for (int y = 0; y < height_; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // A row like the one above (the margins, the stretches between a
      // plot's horizontal lines) is packed as it was: a comparison of
      // memory costs a fraction of following its runs.
      if (y > 0 && std::memcmp(row, image.constScanLine(y - 1), rowBytes) == 0) {
        std::memcpy(Row(y), Row(y - 1), stride_);
        continue;
      }
      Row(y)[0] = 0;
      int x = 0;
      while (x < width_) {
        const int end = RunEnd(row, x, width_);
        const std::size_t colours = palette.size();
        std::size_t index = 0;
        if (!IndexOf(palette, row[x] | 0xFF000000u, index)) return kTooManyColours;
        if (palette.size() > colours && BitDepthFor(palette.size()) > depth_ &&
            !Deepen(BitDepthFor(palette.size()), y, x)) {
          return kTooLarge;
        }
        SetRun(Row(y) + 1, x, end, static_cast<unsigned>(index));
        x = end;
      }
    }
    return kPacked;
  }

  int Depth() const { return depth_; }
  std::size_t Stride() const { return stride_; }
  std::size_t Size() const { return stride_ * static_cast<std::size_t>(height_); }
  const std::uint8_t* Data() const { return rows_.get(); }

 private:
  // Every this many rows are looked at for the palette before packing.
  static constexpr int kSampleStep = 16;

  std::uint8_t* Row(int y) { return rows_.get() + stride_ * static_cast<std::size_t>(y); }

  bool Reserve(int depth) {
    depth_ = depth;
    stride_ = (static_cast<std::size_t>(width_) * depth + 7) / 8 + 1;
    if (Size() > kWholeImageBytes) return false;
    rows_.reset(new std::uint8_t[Size()]);
    return true;
  }

  // Pixels [x, end) of a row set to `index`. A byte is written whole where
  // the run covers it, else merged with the pixels before it in the row,
  // which are already set; pixels after it are left 0 (the last byte's
  // padding stays 0).
  void SetRun(std::uint8_t* row, int x, int end, unsigned index) {
    switch (depth_) {
      case 1: SetRunAt<1>(row, x, end, index); break;
      case 2: SetRunAt<2>(row, x, end, index); break;
      case 4: SetRunAt<4>(row, x, end, index); break;
      default: std::memset(row + x, static_cast<int>(index), static_cast<std::size_t>(end - x));
    }
  }

  template <int Depth>
  static void SetRunAt(std::uint8_t* row, int x, int end, unsigned index) {
    constexpr int kPerByte = 8 / Depth;
    const unsigned fill = index * (0xFFu / ((1u << Depth) - 1));  // the index in every slot
    // Pixels [x, to) of the byte that holds x, by masks: the bits of the
    // slots before x are kept, those after `to` cleared.
    const auto part = [&](int to) {
      const int from = x % kPerByte, upTo = to - (x - from);
      const unsigned kept = from == 0 ? 0u : row[x / kPerByte] & ~(0xFFu >> (Depth * from));
      const unsigned mask = (0xFFu >> (Depth * from)) & ~(0xFFu >> (Depth * upTo));
      row[x / kPerByte] = static_cast<std::uint8_t>(kept | (fill & mask));
      x = to;
    };
    if (x % kPerByte != 0) part(std::min(end, (x / kPerByte + 1) * kPerByte));
    const int whole = (end - x) / kPerByte;
    if (whole > 0) {
      std::memset(row + x / kPerByte, static_cast<int>(fill), static_cast<std::size_t>(whole));
      x += whole * kPerByte;
    }
    if (x < end) part(end);
  }

  // The rows before `y`, and row y's pixels before `x`, packed again at a
  // greater depth; false when they would not fit the bound. Each byte of
  // the old depth becomes whole bytes of the new one, through a table.
  bool Deepen(int depth, int y, int x) {
    const int from = depth_;
    const std::size_t fromStride = stride_;
    const Bytes old = std::move(rows_);
    if (!Reserve(depth)) return false;
    const int perByte = 8 / from;
    const std::size_t grown = static_cast<std::size_t>(depth / from);  // new bytes per old byte
    std::array<std::uint64_t, 256> wider{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::uint64_t bits = 0;  // the pixels at the new depth, leftmost in the high bits
      for (int k = 0; k < perByte; ++k) {
        const unsigned index = (byte >> (8 - from * (k + 1))) & ((1u << from) - 1);
        bits = bits << depth | index;
      }
      std::uint8_t out[8] = {};
      for (std::size_t k = 0; k < grown; ++k) {
        out[k] = static_cast<std::uint8_t>(bits >> (8 * (grown - 1 - k)));
      }
      std::memcpy(&wider[byte], out, 8);
    }
    const std::size_t rowBytes = stride_ - 1;
    std::uint8_t spill[8];
    for (int r = 0; r <= y; ++r) {
      const std::uint8_t* in = old.get() + fromStride * static_cast<std::size_t>(r) + 1;
      std::uint8_t* out = Row(r);
      out[0] = 0;
      ++out;
      // Row y's later bytes are not written yet: only the bytes that hold
      // its pixels before x are.
      const int pixels = r < y ? width_ : x;
      const std::size_t bytes = static_cast<std::size_t>((pixels + perByte - 1) / perByte);
      for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t at = i * grown;
        if (at + grown <= rowBytes) {
          std::memcpy(out + at, &wider[in[i]], grown);
        } else {  // the old row's padding would run past the new row's end
          std::memcpy(spill, &wider[in[i]], 8);
          std::memcpy(out + at, spill, rowBytes - at);
        }
      }
    }
    return true;
  }

  int width_, height_;
  int depth_ = 1;
  std::size_t stride_ = 0;
  Bytes rows_;
};

void PackRgb(const QRgb* pixels, int width, std::vector<png_byte>& out) {
  for (int x = 0; x < width; ++x) {
    out[3 * x] = static_cast<png_byte>(qRed(pixels[x]));
    out[3 * x + 1] = static_cast<png_byte>(qGreen(pixels[x]));
    out[3 * x + 2] = static_cast<png_byte>(qBlue(pixels[x]));
  }
}

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp; everything that needs destroying is
// made before the jump point, so nothing is skipped when it comes back.
bool Write(png_structp png, png_infop info, const QImage& rgb, const std::vector<QRgb>& palette,
           const std::uint8_t* indexes, std::vector<png_byte>& row, std::string& bytes) {
  std::array<png_color, kMaxPaletteSize> entries{};
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &bytes, AppendToString, NoFlush);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  const int depth = palette.empty() ? 8 : BitDepthFor(palette.size());
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()),
               static_cast<png_uint_32>(rgb.height()), depth,
               palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!palette.empty()) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
      entries[i] = {static_cast<png_byte>(qRed(palette[i])), static_cast<png_byte>(qGreen(palette[i])),
                    static_cast<png_byte>(qBlue(palette[i]))};
    }
    png_set_PLTE(png, info, entries.data(), static_cast<int>(palette.size()));
  }
  png_write_info(png, info);
  const int width = rgb.width();
  const int height = rgb.height();
  for (int y = 0; y < height; ++y) {
    if (palette.empty()) {
      PackRgb(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)), width, row);
    } else {
      PackIndexes(indexes + static_cast<std::size_t>(y) * width, width, depth, row);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

// A zlib stream of `data` for a picture's rows, `stride` bytes apart. A row
// of line art repeats the row above it or runs one byte on: at each place
// the longer of the two matches (distance `stride` or 1) is taken if it is 3
// bytes or more, else the byte goes as a literal. That finds what a general
// compressor finds in such rows at a few comparisons a match, with no
// search. Each block of symbols gets Huffman codes of its own, as zlib's do:
// a plot uses few byte values, which then cost a few bits each.
class RunDeflater {
 public:
  static std::vector<std::uint8_t> Deflate(const std::uint8_t* data, std::size_t size,
                                           std::size_t stride) {
    RunDeflater out(size);
    out.Bits(0x78, 8);  // zlib: deflate with a 32 KiB window, no dictionary,
    out.Bits(0x01, 8);  // the fastest level; 0x7801 is a multiple of 31
    const bool above = stride >= 1 && stride <= kWindow;
    const Distance one = DistanceOf(1), up = above ? DistanceOf(stride) : one;
    std::vector<std::uint32_t> symbols;
    symbols.reserve(kBlockSymbols);
    std::size_t i = 0;
    while (i < size) {
      const std::size_t most = std::min<std::size_t>(kLongest, size - i);
      std::size_t run = 0, same = 0;
      if (above && i >= stride && data[i] == data[i - stride]) {
        same = Same(data + i, data + i - stride, most, false);
      }
      // The row above is taken when it matches as far: no need to look for a run.
      if (same < most && i >= 1 && data[i] == data[i - 1]) {
        run = Same(data + i, data + i - 1, most, true);
      }
      if (std::max(run, same) >= 3) {
        const std::size_t length = std::max(run, same);
        symbols.push_back(kMatch | static_cast<std::uint32_t>(length) << 1 |
                          (same >= run ? 1u : 0u));
        i += length;
      } else {
        symbols.push_back(data[i]);
        ++i;
      }
      if (symbols.size() == kBlockSymbols || i == size) {
        out.Block(symbols, one, up, i == size);
        symbols.clear();
      }
    }
    if (size == 0) out.Block(symbols, one, up, true);
    out.Flush();
    const std::uint32_t check = Adler(data, size);
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.bytes_.push_back(static_cast<std::uint8_t>(check >> shift));
    }
    return std::move(out.bytes_);
  }

 private:
  static constexpr std::size_t kWindow = 32768;
  static constexpr std::size_t kLongest = 258;
  static constexpr std::size_t kBlockSymbols = std::size_t{1} << 16;
  // A symbol: a literal byte, or kMatch | length << 1 | (1: the row above, 0: a run).
  static constexpr std::uint32_t kMatch = 1u << 31;
  static constexpr int kLiteralCodes = 286, kDistanceCodes = 30, kLengthCodes = 19;

  // clang-format off
  static constexpr std::uint16_t kLengthBase[29] = {
      3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::uint8_t kLengthExtra[29] = {
      0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr std::uint16_t kDistanceBase[30] = {
      1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
      257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr std::uint8_t kDistanceExtra[30] = {
      0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
      7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  // The order in which the code lengths' own code lengths are sent.
  static constexpr std::uint8_t kLengthOrder[kLengthCodes] = {
      16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // clang-format on

  struct Distance {
    int code = 0;
    std::uint32_t extra = 0;
  };

  static Distance DistanceOf(std::size_t distance) {
    int d = kDistanceCodes - 1;
    while (kDistanceBase[d] > distance) --d;
    return {d, static_cast<std::uint32_t>(distance - kDistanceBase[d])};
  }

  // The length code of each match length (3 to 258), looked up: every
  // match is counted and written with it.
  static int LengthCode(std::size_t length) {
    static constexpr auto kCodes = [] {
      std::array<std::uint8_t, kLongest + 1> codes{};
      for (std::size_t n = 3, l = 0; n <= kLongest; ++n) {
        while (l < 28 && kLengthBase[l + 1] <= n) ++l;
        codes[n] = static_cast<std::uint8_t>(l);
      }
      return codes;
    }();
    return kCodes[length];
  }

  explicit RunDeflater(std::size_t size) { bytes_.reserve(size / 8 + 64); }

  // Adler-32 of the rows, taken run by run: a run of n bytes b adds n b to
  // the first sum and n s1 + b n (n + 1) / 2 to the second, so the long runs
  // of a plot's rows cost one step each. The sums are reduced after a run
  // and before they can overflow.
  static std::uint32_t Adler(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kModulus = 65521;
    constexpr std::size_t kStep = 16;  // bytes looked at a time for a run
    std::uint64_t s1 = 1, s2 = 0;
    std::size_t unreduced = 0;  // bytes added one by one since the last reduction
    for (std::size_t i = 0; i < size;) {
      const std::uint8_t b = data[i];
      const std::uint64_t eight = 0x0101010101010101ull * b;
      std::uint64_t words[2] = {0, 0};
      if (i + kStep <= size) std::memcpy(words, data + i, kStep);
      if (i + kStep <= size && words[0] == eight && words[1] == eight) {
        std::size_t n = kStep;
        for (std::uint64_t word = 0; i + n + 8 <= size; n += 8) {
          std::memcpy(&word, data + i + n, 8);
          if (word != eight) break;
        }
        while (i + n < size && data[i + n] == b) ++n;
        s2 = (s2 + n % kModulus * s1 + b * (n * (n + 1) / 2 % kModulus)) % kModulus;
        s1 = (s1 + n % kModulus * b) % kModulus;
        unreduced = 0;
        i += n;
        continue;
      }
      const std::size_t stop = std::min(size, i + kStep);
      for (; i < stop; ++i) {
        s1 += data[i];
        s2 += s1;
      }
      unreduced += kStep;
      if (unreduced >= 4096) {  // s1 stays below 2^21, s2 below 2^33
        s1 %= kModulus;
        s2 %= kModulus;
        unreduced = 0;
      }
    }
    return static_cast<std::uint32_t>((s2 % kModulus) << 16 | (s1 % kModulus));
  }

  // The bytes in memory order before the first that differs, of two words
  // whose difference is `difference` (not 0).
  static std::size_t EqualLeadingBytes(std::uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(difference)) / 8;
    } else {
      return static_cast<std::size_t>(std::countl_zero(difference)) / 8;
    }
  }

  // How many bytes from `at` equal those from `from` (up to `most`); `from`
  // one byte behind: a run of one byte, compared eight at a time.
  static std::size_t Same(const std::uint8_t* at, const std::uint8_t* from, std::size_t most,
                          bool run) {
    std::size_t n = 0;
    const std::uint64_t eight = 0x0101010101010101ull * *from;
    for (std::uint64_t a = 0, b = eight; n + 8 <= most; n += 8) {
      std::memcpy(&a, at + n, 8);
      if (!run) std::memcpy(&b, from + n, 8);
      if (a != b) return n + EqualLeadingBytes(a ^ b);
    }
    if (run) {
      while (n < most && at[n] == *from) ++n;
    } else {
      while (n < most && at[n] == from[n]) ++n;
    }
    return n;
  }

  // Code lengths of at most `limit` bits for the counts (a Huffman code);
  // a code of two symbols at least, so that it is complete. Counts are halved
  // until the longest code fits, which keeps the code complete.
  static std::vector<std::uint8_t> CodeLengths(std::vector<std::uint32_t> counts, int limit) {
    int used = 0;
    for (const std::uint32_t c : counts) used += c > 0 ? 1 : 0;
    for (std::size_t k = 0; used < 2 && k < counts.size(); ++k) {
      if (counts[k] == 0) counts[k] = 1, ++used;
    }
    std::vector<std::uint8_t> lengths(counts.size());
    for (;;) {
      // Nodes: leaves first, then the joined ones; each knows its parent.
      std::vector<std::uint64_t> weight;
      std::vector<int> parent;
      using Entry = std::pair<std::uint64_t, int>;
      std::vector<Entry> heap;
      std::vector<int> leafOf;
      for (std::size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == 0) continue;
        heap.push_back({counts[k], static_cast<int>(weight.size())});
        weight.push_back(counts[k]);
        parent.push_back(-1);
        leafOf.push_back(static_cast<int>(k));
      }
      const auto later = [](const Entry& x, const Entry& y) { return x > y; };
      std::make_heap(heap.begin(), heap.end(), later);
      while (heap.size() > 1) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry x = heap.back();
        heap.pop_back();
        std::pop_heap(heap.begin(), heap.end(), later);
        const Entry y = heap.back();
        heap.pop_back();
        const int joined = static_cast<int>(weight.size());
        weight.push_back(x.first + y.first);
        parent.push_back(-1);
        parent[x.second] = parent[y.second] = joined;
        heap.push_back({x.first + y.first, joined});
        std::push_heap(heap.begin(), heap.end(), later);
      }
      int longest = 0;
      for (std::size_t leaf = 0; leaf < leafOf.size(); ++leaf) {
        int depth = 0;
        for (int n = static_cast<int>(leaf); parent[n] >= 0; n = parent[n]) ++depth;
        lengths[leafOf[leaf]] = static_cast<std::uint8_t>(depth);
        longest = std::max(longest, depth);
      }
      if (longest <= limit) return lengths;
      for (std::uint32_t& c : counts) {
        if (c > 0) c = std::max<std::uint32_t>(1, c >> 1);
      }
    }
  }

  // The canonical codes of the lengths, reversed for the bit stream.
  static std::vector<std::uint16_t> Codes(const std::vector<std::uint8_t>& lengths) {
    std::array<std::uint16_t, 16> count{}, next{};
    for (const std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    for (int bits = 1, code = 0; bits < 16; ++bits) {
      code = (code + count[bits - 1]) << 1;
      next[bits] = static_cast<std::uint16_t>(code);
    }
    std::vector<std::uint16_t> codes(lengths.size());
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      if (lengths[k] > 0)
        codes[k] = static_cast<std::uint16_t>(Reversed(next[lengths[k]]++, lengths[k]));
    }
    return codes;
  }

  // Huffman codes go most significant bit first into a stream packed from
  // the least significant bit: they are written reversed.
  static std::uint32_t Reversed(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int k = 0; k < length; ++k) r |= ((code >> k) & 1u) << (length - 1 - k);
    return r;
  }

  // One block with codes of its own: counts, codes, their description, the
  // symbols and the end of the block.
  void Block(const std::vector<std::uint32_t>& symbols, Distance one, Distance up, bool last) {
    std::vector<std::uint32_t> literalCounts(kLiteralCodes), distanceCounts(kDistanceCodes);
    for (const std::uint32_t s : symbols) {
      if (s & kMatch) {
        ++literalCounts[257 + LengthCode((s & ~kMatch) >> 1)];
        ++distanceCounts[(s & 1) ? up.code : one.code];
      } else {
        ++literalCounts[s];
      }
    }
    literalCounts[256] = 1;
    const std::vector<std::uint8_t> literalLengths = CodeLengths(literalCounts, 15);
    const std::vector<std::uint8_t> distanceLengths = CodeLengths(distanceCounts, 15);
    const std::vector<std::uint16_t> literalCodes = Codes(literalLengths);
    const std::vector<std::uint16_t> distanceCodes = Codes(distanceLengths);

    int literals = kLiteralCodes, distances = kDistanceCodes;
    while (literals > 257 && literalLengths[literals - 1] == 0) --literals;
    while (distances > 1 && distanceLengths[distances - 1] == 0) --distances;
    // The lengths of both codes in a row, with runs: 16 repeats the last
    // length 3 to 6 times, 17 and 18 give 3 to 10 and 11 to 138 zeros.
    std::vector<std::uint8_t> all(literalLengths.begin(), literalLengths.begin() + literals);
    all.insert(all.end(), distanceLengths.begin(), distanceLengths.begin() + distances);
    std::vector<std::pair<int, int>> runs;  // (symbol, extra)
    for (std::size_t k = 0; k < all.size();) {
      std::size_t n = 1;
      while (k + n < all.size() && all[k + n] == all[k]) ++n;
      if (all[k] == 0 && n >= 3) {
        const std::size_t take = std::min<std::size_t>(n, 138);
        runs.push_back(take >= 11 ? std::make_pair(18, static_cast<int>(take - 11))
                                  : std::make_pair(17, static_cast<int>(take - 3)));
        k += take;
        continue;
      }
      runs.push_back({all[k], 0});
      std::size_t left = n - 1;
      k += 1;
      while (all[k - 1] != 0 && left >= 3) {
        const std::size_t take = std::min<std::size_t>(left, 6);
        runs.push_back({16, static_cast<int>(take - 3)});
        left -= take;
        k += take;
      }
      for (; left > 0; --left, ++k) runs.push_back({all[k], 0});
    }
    std::vector<std::uint32_t> lengthCounts(kLengthCodes);
    for (const auto& [symbol, extra] : runs) ++lengthCounts[symbol];
    const std::vector<std::uint8_t> lengthLengths = CodeLengths(lengthCounts, 7);
    const std::vector<std::uint16_t> lengthCodes = Codes(lengthLengths);
    int sent = kLengthCodes;
    while (sent > 4 && lengthLengths[kLengthOrder[sent - 1]] == 0) --sent;

    Bits(last ? 1 : 0, 1);
    Bits(2, 2);  // codes of its own
    Bits(static_cast<std::uint32_t>(literals - 257), 5);
    Bits(static_cast<std::uint32_t>(distances - 1), 5);
    Bits(static_cast<std::uint32_t>(sent - 4), 4);
    for (int k = 0; k < sent; ++k) Bits(lengthLengths[kLengthOrder[k]], 3);
    for (const auto& [symbol, extra] : runs) {
      Bits(lengthCodes[symbol], lengthLengths[symbol]);
      if (symbol == 16) Bits(static_cast<std::uint32_t>(extra), 2);
      if (symbol == 17) Bits(static_cast<std::uint32_t>(extra), 3);
      if (symbol == 18) Bits(static_cast<std::uint32_t>(extra), 7);
    }
    for (const std::uint32_t s : symbols) {
      if (!(s & kMatch)) {
        Bits(literalCodes[s], literalLengths[s]);
        continue;
      }
      const std::size_t length = (s & ~kMatch) >> 1;
      const int l = LengthCode(length);
      Bits(literalCodes[257 + l], literalLengths[257 + l]);
      Bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
      const Distance d = (s & 1) ? up : one;
      Bits(distanceCodes[d.code], distanceLengths[d.code]);
      Bits(d.extra, kDistanceExtra[d.code]);
    }
    Bits(literalCodes[256], literalLengths[256]);
  }

  // Bits go out four bytes at a time: a call adds at most 16 bits, so fewer
  // than 48 are ever pending.
  void Bits(std::uint64_t value, int count) {
    pending_ |= value << pendingBits_;
    pendingBits_ += count;
    if (pendingBits_ < 32) return;
    if (bytes_.capacity() - bytes_.size() < 4) bytes_.reserve(2 * bytes_.capacity() + 64);
    const std::uint8_t four[4] = {
        static_cast<std::uint8_t>(pending_), static_cast<std::uint8_t>(pending_ >> 8),
        static_cast<std::uint8_t>(pending_ >> 16), static_cast<std::uint8_t>(pending_ >> 24)};
    bytes_.insert(bytes_.end(), four, four + 4);
    pending_ >>= 32;
    pendingBits_ -= 32;
  }

  void Flush() {
    for (; pendingBits_ > 0; pendingBits_ -= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ >>= 8;
    }
    pending_ = 0;
    pendingBits_ = 0;
  }

  std::vector<std::uint8_t> bytes_;
  std::uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

void AppendBigEndian(std::string& bytes, std::uint32_t value) {
  const char four[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                        static_cast<char>(value >> 8), static_cast<char>(value)};
  bytes.append(four, 4);
}

// A chunk: its length, type and data, and the CRC of type and data.
void AppendChunk(std::string& bytes, const char (&type)[5], const void* data, std::size_t length) {
  AppendBigEndian(bytes, static_cast<std::uint32_t>(length));
  const std::size_t typeAt = bytes.size();
  bytes.append(type, 4);
  bytes.append(static_cast<const char*>(data), length);
  AppendBigEndian(bytes, static_cast<std::uint32_t>(
                             crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + typeAt),
                                   static_cast<uInt>(length + 4))));
}

// The PNG file of an image packed whole, its rows compressed in one go.
void WriteWhole(int width, int height, const std::vector<QRgb>& palette, const PackedImage& image,
                std::string& bytes) {
  const int depth = image.Depth();
  const std::vector<std::uint8_t> packed =
      RunDeflater::Deflate(image.Data(), image.Size(), image.Stride());

  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  bytes.append(kSignature, 8);
  std::uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = static_cast<std::uint8_t>(depth);
  header[9] = PNG_COLOR_TYPE_PALETTE;  // compression, filter method and interlace: 0
  AppendChunk(bytes, "IHDR", header, sizeof header);
  std::string colours;
  for (const QRgb c : palette) {
    colours += static_cast<char>(qRed(c));
    colours += static_cast<char>(qGreen(c));
    colours += static_cast<char>(qBlue(c));
  }
  AppendChunk(bytes, "PLTE", colours.data(), colours.size());
  AppendChunk(bytes, "IDAT", packed.data(), packed.size());
  AppendChunk(bytes, "IEND", nullptr, 0);
}

}  // namespace

namespace vcl_qt {

bool EncodePng(const QImage& image, std::string& bytes) {
  if (image.isNull()) return false;
  const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                         ? image
                         : image.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> palette;
  PackedImage::Outcome outcome = PackedImage::kTooLarge;
  {
    PackedImage packed(rgb.width(), rgb.height());
    outcome = packed.Pack(rgb, palette);
    if (outcome == PackedImage::kPacked) {
      WriteWhole(rgb.width(), rgb.height(), palette, packed, bytes);
      return true;
    }
  }
  // Too large to pack whole (the rows packed so far are freed by now):
  // libpng takes the rows one by one.
  palette.clear();
  Bytes indexes;
  if (outcome == PackedImage::kTooLarge && !IndexImage(rgb, palette, indexes)) palette.clear();
  const std::size_t rowBytes =
      palette.empty() ? std::size_t{3} * static_cast<std::size_t>(rgb.width())
                      : (static_cast<std::size_t>(rgb.width()) * BitDepthFor(palette.size()) + 7) / 8;
  std::vector<png_byte> row(rowBytes);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  const std::size_t before = bytes.size();
  const bool written = info != nullptr && Write(png, info, rgb, palette, indexes.get(), row, bytes);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!written) bytes.resize(before);
  return written;
}

}  // namespace vcl_qt
