// plotix-render's outputs on disk: a picture appears whole or not at all.
#pragma once

#include <string>

// Writes `bytes` to `path` (a UTF-8 name) through a temporary file in the same
// folder: every write and the close are checked, then the file is renamed over
// `path`. On failure the temporary file is removed, an earlier file of that
// name is left as it was, `error` says why, and the result is false. The new
// file gets the mode a newly created file would get (0666 less the umask).
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);

// Writes `bytes` to standard output; false (with `error`) when a write fails.
bool WriteStandardOutput(const std::string& bytes, std::string& error);

// True when the file can be opened and read (an empty file can); otherwise
// false with the system's reason in `error`.
bool CanRead(const std::string& path, std::string& error);

// Reads the process's umask once; call before threads start.
void RememberUmask();
