// Replacing a file as a whole.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"

// Makes the file at NativePath hold Bytes.
//
// A regular file (or a name that does not exist yet) is replaced all or
// nothing: the bytes go to a new hidden temporary file beside it, every write
// and the close are checked, and it is then renamed over the old one, so a
// reader or a full disk never meets half a file. Durable also flushes the file
// and then the rename to the disk, so that a crash cannot cost the old
// contents either; a batch of pictures leaves that out. A file that existed
// keeps its permission bits; a new one gets the mode a newly created file gets
// (0666 less the umask).
//
// A symbolic link is followed (through every link of a chain, a dangling one
// too) and the file it leads to is replaced as above, so the link stays.
//
// An existing name that is neither a regular file nor a folder (a device
// node, a FIFO, a terminal, /dev/stdout) is written straight into, as a shell
// redirection would: it is opened for writing without being created or
// truncated, which waits for a FIFO's reader as `cat > fifo` does.
//
// Raises EInOutError whose message is the system's reason ("No space left on
// device", "Is a directory"), a replaced file being then unchanged and the
// temporary file removed. Safe on any thread.
void ReplaceFileContents(const std::string& NativePath, const std::string& Bytes, bool Durable = true);

// Writes all of Bytes to the open descriptor; raises EInOutError as above.
void WriteAllBytes(int Descriptor, const std::string& Bytes);
