#include "plot/plot_bytes.h"

#include <algorithm>

#include "hpgl/dialect_detect.h"
#include "platform/vcl/runtime.h"

namespace {

constexpr std::size_t kBlock = 65536;

}  // namespace

TPlotBytes TPlotBytes::Read(const AnsiString& FileName) {
  std::vector<std::uint8_t> bytes;
  TByteFile file;
  AssignFile(file, FileName);
  // Read access is all a drawing needs, so a read-only plot is drawn too.
  Reset(file, fmOpenRead);
  try {
    // Read in one go into room for the whole file and a byte more, which
    // finds its end; a file that grows meanwhile is read on in blocks.
    bytes.reserve(static_cast<std::size_t>(std::max<std::int64_t>(FileSize(file), 0)) + 1);
    for (;;) {
      const std::size_t size = bytes.size();
      const std::size_t room = bytes.capacity() > size ? bytes.capacity() - size : kBlock;
      bytes.resize(size + room);
      const std::size_t n = BlockRead(file, bytes.data() + size, room);
      bytes.resize(size + n);
      if (n == 0) break;
    }
  } catch (...) {
    try {
      CloseFile(file);
    } catch (...) {
      // the first error is the one to report
    }
    throw;
  }
  CloseFile(file);
  // Only a file that grew while it was read leaves much room over.
  if (bytes.capacity() - bytes.size() > kBlock) bytes.shrink_to_fit();
  return TPlotBytes(FileName, std::move(bytes));
}

TPlotBytes::TPlotBytes(const AnsiString& FileName, std::vector<std::uint8_t> Bytes)
    : FFileName(FileName),
      FBytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(Bytes))) {}

TDialect TPlotBytes::Resolve(TDialect Asked) const {
  if (Asked != TDialect::Auto) return Asked;
  const std::span<const std::uint8_t> bytes = Bytes();
  return hpgl::LooksStandard(bytes.first(std::min(bytes.size(), hpgl::kDialectHeadBytes)))
             ? TDialect::Standard
             : TDialect::Plotix;
}

void TPlotBytes::FailReadBeyondEnd() const { FailReadBeyondEnd(FFileName); }

void TPlotBytes::FailReadBeyondEnd(const AnsiString& FileName) {
  TByteFile file;
  AssignFile(file, FileName);
  ::FailReadBeyondEnd(file);
}
