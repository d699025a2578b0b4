// Replacing a file as a whole.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"

// Makes the file at NativePath hold Bytes, all or nothing: they go to a new
// hidden temporary file beside it, every write and the close are checked,
// and it is then renamed over the old one, so a reader or a full disk never
// meets half a file. Durable also flushes the file and then the rename to the
// disk, so that a crash cannot cost the old contents either; a batch of
// pictures leaves that out. The new file gets the mode a newly created file
// gets (0666 less the umask). Raises EInOutError whose message is the
// system's reason ("No space left on device"), the old file being unchanged;
// the temporary file is removed. Safe on any thread.
void ReplaceFileContents(const std::string& NativePath, const std::string& Bytes, bool Durable = true);

// Writes all of Bytes to the open descriptor; raises EInOutError as above.
void WriteAllBytes(int Descriptor, const std::string& Bytes);
