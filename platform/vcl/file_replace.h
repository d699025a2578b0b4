// Replacing a small file as a whole.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"

// Makes the file at NativePath hold Bytes, all or nothing: they go to a new
// temporary file beside it, which is flushed to the disk and then renamed
// over the old one, so a reader, a crash or a full disk never meets half a
// file. Raises EInOutError whose message is the system's reason
// ("No space left on device"), the old file being unchanged; the temporary
// file is removed.
void ReplaceFileContents(const std::string& NativePath, const std::string& Bytes);
