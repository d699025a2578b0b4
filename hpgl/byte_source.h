// Where an HP-GL reader gets its bytes.
//
// The library opens no files: its caller hands it a source. The window and
// plotix-render read a plot file through the run-time library, so names,
// the prefix's drive mapping and the I/O errors stay theirs; tests and the
// fuzzer read bytes in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace hpgl {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes of the input, as many as the source has at hand; an empty
  // span when it has none (the end, as far as the input goes now: a file
  // that grows may have more at a later call). The bytes stay valid until
  // the next call. A failed read raises the source's own error, which goes
  // through the reader unchanged.
  virtual std::span<const std::uint8_t> Next() = 0;
};

// Bytes in memory, handed out in pieces of at most `piece` bytes (a small
// piece lets a test cross every boundary a file's reads could make).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes, std::size_t piece = 65536)
      : bytes_(bytes), piece_(std::max<std::size_t>(piece, 1)) {}

  std::span<const std::uint8_t> Next() override {
    const std::size_t size = std::min(piece_, bytes_.size());
    const std::span<const std::uint8_t> next = bytes_.first(size);
    bytes_ = bytes_.subspan(size);
    return next;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t piece_;
};

}  // namespace hpgl
