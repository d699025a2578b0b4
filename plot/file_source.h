// A plot file's bytes through the run-time library, a block at a time, for
// the HP-GL library's readers: names, the prefix's drive mapping and read
// errors (EInOutError) stay the run-time library's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hpgl/byte_source.h"
#include "platform/vcl/runtime.h"

class TFileSource : public hpgl::ByteSource {
 public:
  explicit TFileSource(TByteFile& file) : FFile(file), FBlock(65536) {}
  std::span<const std::uint8_t> Next() override {
    return {FBlock.data(), BlockRead(FFile, FBlock.data(), FBlock.size())};
  }

 private:
  TByteFile& FFile;
  std::vector<std::uint8_t> FBlock;
};
