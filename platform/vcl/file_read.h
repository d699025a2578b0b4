// Reading a small file whole.
#pragma once

#include <cstddef>
#include <string>

#include "platform/vcl/sysutils.h"

struct TWholeFile {
  enum TOutcome {
    Read,     // Bytes holds the file
    Missing,  // no such name, or a symbolic link that leads nowhere
    Refused,  // there, but not read: Reason says why
  };
  TOutcome Outcome = Read;
  std::string Bytes;
  AnsiString Reason;    // Refused: "Permission denied", "Is a directory", "Not a regular file (a
                        // pipe)", "File too large (...)"
  bool Regular = true;  // false: the name is there and is no regular file
};

// Reads the regular file at NativePath (a symbolic link is followed) when it
// holds at most MaxSize bytes. Anything else is refused without blocking and
// without reading it: a FIFO (no wait for a writer), a device (/dev/zero is
// never read), a folder, a larger file. Safe on any thread.
TWholeFile ReadWholeFile(const std::string& NativePath, std::size_t MaxSize);
