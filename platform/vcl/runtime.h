// Run-time library pieces: typed files of bytes, decimal conversion, byte
// search.
//
// Every file operation is followed by the I/O check: a failure raises
// EInOutError whose message says what failed and for which file, in the
// run-time library's words ("File not found", "Access denied", "Read beyond
// end of file", "Disk full", ...), e.g. "File not found: c:\plotix\x.HPG".
// File names are DOS or native paths; they are mapped through the prefix
// (platform/win32/prefix.h) when the file is opened. A native name is any
// bytes, as Linux allows; it need not be UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vcl/sysutils.h"

inline constexpr int fmOpenRead = 0;
inline constexpr int fmOpenWrite = 1;
inline constexpr int fmOpenReadWrite = 2;

// A file of bytes (record size 1). Closed until Reset or Rewrite.
// A file opened with fmOpenRead is read through a small buffer that is
// refilled only when it runs out, so a file that grows while it is read
// still yields the bytes it holds when the reader reaches them.
struct TByteFile {
  AnsiString Name;
  int Descriptor = -1;
  int Mode = fmOpenRead;
  std::vector<std::uint8_t> Buffer;  // bytes read ahead, fmOpenRead only
  std::size_t BufferPos = 0;
};

void AssignFile(TByteFile& file, const AnsiString& name);
// Opens an existing file, shared with other readers and writers, positioned at
// its first byte. fmOpenRead asks for read access only. Only a regular file
// opens: a folder, a device or a pipe raises "Not a regular file (a pipe):
// <name>" without waiting for a writer or reading a byte.
void Reset(TByteFile& file, int openMode = fmOpenReadWrite);
// Creates the file, or empties an existing one, for writing.
void Rewrite(TByteFile& file);
// Creates the file for reading and writing only when nothing has the name
// yet (O_EXCL: no other writer can take it in between). False, with the file
// left closed, when the name is taken; other failures raise.
bool RewriteNew(TByteFile& file);
// True when the name is an existing file (not a folder).
bool FileExists(const AnsiString& name);
// Removes the file; false when it could not.
bool DeleteFile(const AnsiString& name);
// True when the read position has reached the file's size.
bool Eof(TByteFile& file);
// The file's size in bytes now (a file still being written may grow).
std::int64_t FileSize(TByteFile& file);
// Reads one byte; at the end of the file raises "Read beyond end of file".
void Read(TByteFile& file, std::uint8_t& value);
// Passes over the bytes that `matches` marks (indexed by byte value) and stops
// before the first byte it does not mark, or at the end of the file; returns
// how many bytes it passed. A file opened with fmOpenRead is scanned a buffer
// at a time, so a long run costs a scan rather than a call per byte.
std::int64_t SkipWhile(TByteFile& file, const std::array<bool, 256>& matches);
// Reads up to `count` bytes into `buffer` and returns how many it read: those
// the file holds now, 0 at its end.
std::size_t BlockRead(TByteFile& file, std::uint8_t* buffer, std::size_t count);
// Raises the error of a read at the end of the file ("Read beyond end of
// file: <name>"), for a reader that found the end where a byte must follow.
// Its EInOutError has the ErrorCode ReadBeyondEndCode.
[[noreturn]] void FailReadBeyondEnd(const TByteFile& file);
inline constexpr int ReadBeyondEndCode = 100;
void Write(TByteFile& file, std::uint8_t value);
// Writes Count bytes; Written (when given) counts those that reached the
// file, also when a write fails and raises as Write does.
void BlockWrite(TByteFile& file, const void* buffer, std::size_t count,
                std::size_t* written = nullptr);
void CloseFile(TByteFile& file);

// Decimal text to a 32-bit integer: optional sign, digits, nothing else, and
// within range; anything else raises EConvertError
// ("'<text>' is not a valid integer value").
std::int32_t StrToInt(const AnsiString& text);

// 1-based position of the first occurrence of the byte in the text, 0 if none.
int Pos(char byte, const AnsiString& text);

// The prefix's own folder, where the program keeps its files (PLOTIX_PREFIX,
// ~/.plotix by default): a native path without a trailing slash.
AnsiString PrefixFolder();
