// Typed byte files, decimal conversion and byte search.
//
// A file opened for reading only is read through a buffer of its own, refilled
// when it runs out, so a file that another program is still writing is read up
// to what it held at the last refill and then on from there. Other files are
// read and written one byte per system call: their Eof compares the position
// with the size at that moment.
// Names are mapped through the prefix when a file is opened, and reach the
// file system as the bytes they are.
#include "platform/vcl/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/win32/prefix.h"

namespace {

// The run-time library's I/O error codes.
enum IoError {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadBeyondEnd = ReadBeyondEndCode,
  kDiskFull = 101,
  kFileNotOpen = 103,
};

struct ErrnoMapping {
  int error;
  int code;
};
constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, kFileNotFound},     {ENOTDIR, kPathNotFound},  {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},      {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},     {EPERM, kAccessDenied},    {EROFS, kAccessDenied},
    {EISDIR, kAccessDenied},     {ETXTBSY, kAccessDenied},  {EBADF, kAccessDenied},
    {ENOSPC, kDiskFull},         {EDQUOT, kDiskFull},       {EFBIG, kDiskFull},
};

int CodeOfErrno(int error) {
  for (const ErrnoMapping& m : kErrnoMappings) {
    if (m.error == error) return m.code;
  }
  return error;  // shown as "I/O error <n>"
}

AnsiString TextOfCode(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Path not found";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "Access denied";
    case kReadBeyondEnd: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kFileNotOpen: return "File not open";
    default: return "I/O error " + std::to_string(code);
  }
}

[[noreturn]] void Fail(const TByteFile& file, int code) {
  throw EInOutError(TextOfCode(code) + ": " + file.Name, code);
}

void RequireOpen(const TByteFile& file) {
  if (file.Descriptor < 0) Fail(file, kFileNotOpen);
}

// What a name that is no regular file names, for the message that refuses it.
const char* KindOfNode(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "an unknown kind";
}

// Opens the mapped name; -1 with errno set when the open fails.
int OpenNative(const AnsiString& name, int flags) {
  const std::string native = prefix::NativePath(name);
  int fd;
  do {
    fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void Adopt(TByteFile& file, int fd, int mode) {
  file.Descriptor = fd;
  file.Mode = mode;
  file.Buffer.clear();
  file.BufferPos = 0;
}

void Open(TByteFile& file, int flags, int mode) {
  if (file.Descriptor >= 0) CloseFile(file);
  if (file.Name.empty()) Fail(file, kFileNotFound);
  const int fd = OpenNative(file.Name, flags);
  if (fd < 0) Fail(file, CodeOfErrno(errno));
  Adopt(file, fd, mode);
}

// Refills the read-ahead buffer of a read-only file; false at the end.
bool Refill(TByteFile& file, std::size_t chunk = 4096) {
  file.Buffer.resize(chunk);
  ssize_t n;
  do {
    n = ::read(file.Descriptor, file.Buffer.data(), chunk);
  } while (n < 0 && errno == EINTR);
  file.Buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  file.BufferPos = 0;
  if (n < 0) Fail(file, CodeOfErrno(errno));
  return n > 0;
}

}  // namespace

void AssignFile(TByteFile& file, const AnsiString& name) {
  file.Name = name;
  file.Descriptor = -1;
  file.Mode = fmOpenRead;
}

void Reset(TByteFile& file, int openMode) {
  int flags = O_RDWR;
  if (openMode == fmOpenRead) flags = O_RDONLY;
  if (openMode == fmOpenWrite) flags = O_WRONLY;
  if (file.Descriptor >= 0) CloseFile(file);
  if (file.Name.empty()) Fail(file, kFileNotFound);
  // Without O_NONBLOCK a pipe would block in the open until a writer came;
  // once open, anything but a regular file is refused: a device such as
  // /dev/zero never ends, a pipe may never deliver.
  const int fd = OpenNative(file.Name, flags | O_NONBLOCK);
  if (fd < 0) Fail(file, CodeOfErrno(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(file, CodeOfErrno(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw EInOutError(AnsiString("Not a regular file (") + KindOfNode(info.st_mode) + "): " + file.Name,
                      kAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Adopt(file, fd, openMode);
}

void Rewrite(TByteFile& file) { Open(file, O_RDWR | O_CREAT | O_TRUNC, fmOpenReadWrite); }

bool RewriteNew(TByteFile& file) {
  if (file.Descriptor >= 0) CloseFile(file);
  if (file.Name.empty()) Fail(file, kFileNotFound);
  const int fd = OpenNative(file.Name, O_RDWR | O_CREAT | O_EXCL);
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) Fail(file, CodeOfErrno(errno));
  Adopt(file, fd, fmOpenReadWrite);
  return true;
}

bool FileExists(const AnsiString& name) {
  if (name.empty()) return false;
  struct stat info {};
  return ::stat(prefix::NativePath(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DeleteFile(const AnsiString& name) {
  if (name.empty()) return false;
  return ::unlink(prefix::NativePath(name).c_str()) == 0;
}

bool Eof(TByteFile& file) {
  RequireOpen(file);
  if (file.Mode == fmOpenRead) return file.BufferPos == file.Buffer.size() && !Refill(file);
  const off_t position = lseek(file.Descriptor, 0, SEEK_CUR);
  struct stat info {};
  if (position < 0 || fstat(file.Descriptor, &info) != 0) Fail(file, CodeOfErrno(errno));
  return position >= info.st_size;
}

std::int64_t FileSize(TByteFile& file) {
  RequireOpen(file);
  struct stat info {};
  if (fstat(file.Descriptor, &info) != 0) Fail(file, CodeOfErrno(errno));
  return info.st_size;
}

void Read(TByteFile& file, std::uint8_t& value) {
  RequireOpen(file);
  if (file.Mode == fmOpenRead) {
    if (file.BufferPos == file.Buffer.size() && !Refill(file)) Fail(file, kReadBeyondEnd);
    value = file.Buffer[file.BufferPos++];
    return;
  }
  ssize_t n;
  do {
    n = ::read(file.Descriptor, &value, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 0) Fail(file, kReadBeyondEnd);
  if (n < 0) Fail(file, CodeOfErrno(errno));
}

std::int64_t SkipWhile(TByteFile& file, const std::array<bool, 256>& matches) {
  RequireOpen(file);
  std::int64_t passed = 0;
  if (file.Mode == fmOpenRead) {
    // A long run is read in larger blocks: fewer system calls per megabyte.
    constexpr std::size_t kSkipChunk = 65536;
    while (file.BufferPos < file.Buffer.size() || Refill(file, kSkipChunk)) {
      const std::uint8_t* const begin = file.Buffer.data() + file.BufferPos;
      const std::uint8_t* const end = file.Buffer.data() + file.Buffer.size();
      const std::uint8_t* at = begin;
      while (at != end && matches[*at]) ++at;
      passed += at - begin;
      file.BufferPos += static_cast<std::size_t>(at - begin);
      if (at != end) break;
    }
    return passed;
  }
  // Unbuffered files: a byte at a time, the first one not matched put back.
  while (!Eof(file)) {
    std::uint8_t value = 0;
    Read(file, value);
    if (!matches[value]) {
      if (lseek(file.Descriptor, -1, SEEK_CUR) < 0) Fail(file, CodeOfErrno(errno));
      break;
    }
    ++passed;
  }
  return passed;
}

std::size_t BlockRead(TByteFile& file, std::uint8_t* buffer, std::size_t count) {
  RequireOpen(file);
  if (count == 0) return 0;
  if (file.BufferPos < file.Buffer.size()) {
    const std::size_t n = std::min(count, file.Buffer.size() - file.BufferPos);
    std::copy_n(file.Buffer.data() + file.BufferPos, n, buffer);
    file.BufferPos += n;
    return n;
  }
  ssize_t n;
  do {
    n = ::read(file.Descriptor, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail(file, CodeOfErrno(errno));
  return static_cast<std::size_t>(n);
}

void FailReadBeyondEnd(const TByteFile& file) { Fail(file, kReadBeyondEnd); }

void Write(TByteFile& file, std::uint8_t value) {
  RequireOpen(file);
  ssize_t n;
  do {
    n = ::write(file.Descriptor, &value, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 0) Fail(file, kDiskFull);
  if (n < 0) Fail(file, CodeOfErrno(errno));
}

void BlockWrite(TByteFile& file, const void* buffer, std::size_t count, std::size_t* written) {
  RequireOpen(file);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  if (written != nullptr) *written = 0;
  while (done < count) {
    const ssize_t n = ::write(file.Descriptor, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) Fail(file, kDiskFull);
    if (n < 0) Fail(file, CodeOfErrno(errno));
    done += static_cast<std::size_t>(n);
    if (written != nullptr) *written = done;
  }
}

void CloseFile(TByteFile& file) {
  RequireOpen(file);
  const int fd = file.Descriptor;
  file.Descriptor = -1;  // closed whatever close reports
  file.Buffer.clear();
  file.BufferPos = 0;
  if (::close(fd) != 0 && errno != EINTR) Fail(file, CodeOfErrno(errno));
}

std::int32_t StrToInt(const AnsiString& text) {
  const auto fail = [&text]() -> std::int32_t {
    throw EConvertError("'" + text + "' is not a valid integer value");
  };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return fail();
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT32_MAX) + 1) return fail();
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fail();
  return static_cast<std::int32_t>(value);
}

AnsiString PrefixFolder() { return prefix::Root(); }

int Pos(char byte, const AnsiString& text) {
  const size_t at = text.find(byte);
  return at == AnsiString::npos ? 0 : static_cast<int>(at) + 1;
}
