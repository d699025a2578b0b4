// A plot file's bytes, read once through the run-time library for a
// display, a print, a picture or a conversion: the dialect is chosen from
// them, and the chosen dialect's reader and interpreter read them from
// memory, as often as the drawing needs (a standard file whose recording
// would pass its limit is interpreted a second time, from these bytes).
//
// The file is read whole when it is made: names, the prefix's drive mapping,
// the refusal of anything but a regular file and the I/O errors are the
// run-time library's (EInOutError, e.g. "File not found: NAME"). The bytes
// are shared, so copies are cheap and a plot kept for drawing keeps them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hpgl/dialect.h"
#include "platform/vcl/sysutils.h"

class TPlotBytes {
 public:
  // Reads the file to its end and closes it; raises EInOutError when it
  // cannot be opened or read.
  static TPlotBytes Read(const AnsiString& FileName);
  // Bytes already at hand, under the name that messages give them.
  TPlotBytes(const AnsiString& FileName, std::vector<std::uint8_t> Bytes);

  const AnsiString& FileName() const { return FFileName; }
  std::span<const std::uint8_t> Bytes() const { return *FBytes; }

  // Plotix or Standard: `Asked` itself, or for Auto the choice made on the
  // first hpgl::kDialectHeadBytes bytes.
  TDialect Resolve(TDialect Asked) const;

  // Raises what a reader of the file raises when the file ends where a byte
  // must follow ("Read beyond end of file: NAME", ReadBeyondEndCode).
  [[noreturn]] void FailReadBeyondEnd() const;
  // The same for the file FileName, for a holder that no longer keeps its bytes.
  [[noreturn]] static void FailReadBeyondEnd(const AnsiString& FileName);

 private:
  AnsiString FFileName;
  std::shared_ptr<const std::vector<std::uint8_t>> FBytes;
};
