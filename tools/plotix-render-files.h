// plotix-render's outputs on disk: a picture appears whole or not at all.
#pragma once

#include <string>

// Writes `bytes` to `path` (a UTF-8 name) through a temporary file in the same
// folder: every write and the close are checked, then the file is renamed over
// `path`. On failure the temporary file is removed, an earlier file of that
// name is left as it was, `error` says why, and the result is false. A file
// that existed keeps its mode; a new one gets 0666 less the umask. A symbolic
// link is followed and the file it leads to replaced; a device, a FIFO or a
// terminal is written straight into (ReplaceFileContents).
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);

// Writes `bytes` to standard output; false (with `error`) when a write fails.
bool WriteStandardOutput(const std::string& bytes, std::string& error);

// True when the name (mapped as the renderer maps it) is a regular file that
// can be opened and read (an empty file can); otherwise false, with the reason
// and the name in `error` ("File not found: NAME", "Not a regular file (a
// pipe): NAME"). Never waits for a pipe's writer.
bool CanRead(const std::string& path, std::string& error);
