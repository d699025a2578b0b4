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

// What tells one version of a file from another without reading it: its
// identity, size and times of change. Equal stamps mean the file was not
// written between them (as far as the file system's clock can tell);
// a missing file has the empty stamp.
struct TFileStamp {
  unsigned long long Device = 0, Inode = 0, Size = 0;
  long long ModifiedNs = 0, ChangedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file at NativePath (a symbolic link is followed); the
// empty stamp when there is none. Never opens the file.
TFileStamp FileStampOf(const std::string& NativePath);
