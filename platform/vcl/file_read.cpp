/*
 * Reads a small regular file into memory under a size limit, and takes stamps by which a changed
 * file can be noticed. ReadWholeFile opens first, then judges the open descriptor, and reads only
 * what proves to be a regular file within the limit. Failures come back in the result's Outcome
 * and Reason. FileStampOf works from the name alone and shares no state with the reader.
 */
#include "platform/vcl/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* KindOfNode(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "an unknown kind";
}

}  // namespace

TWholeFile ReadWholeFile(const std::string& NativePath, std::size_t MaxSize) {
  TWholeFile file;
  // Clears what was already read, so a refused result carries no partial contents.
  const auto refuse = [&](const AnsiString& reason) {
    file.Outcome = TWholeFile::Refused;
    file.Bytes.clear();
    file.Reason = reason;
    return file;
  };
  const AnsiString tooLarge =
      AnsiString(std::strerror(EFBIG)) + " (more than " + std::to_string(MaxSize) + " bytes)";
  // O_NONBLOCK: opening a FIFO does not wait for its writer.
  const int fd = ::open(NativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    if (error == ENOENT) {
      file.Outcome = TWholeFile::Missing;
      return file;
    }
    struct stat status {};
    if (error == ENXIO || (::stat(NativePath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))) {
      file.Regular = false;
      return refuse(AnsiString("Not a regular file (") + KindOfNode(status.st_mode) + ")");
    }
    return refuse(std::strerror(error));
  }
  struct stat status {};
  AnsiString reason;
  // Asks the descriptor, not the name, so the checks and the reads concern the same file even if
  // the name is replaced meanwhile.
  if (::fstat(fd, &status) != 0) {
    reason = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    file.Regular = false;
    reason = std::strerror(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    file.Regular = false;
    reason = AnsiString("Not a regular file (") + KindOfNode(status.st_mode) + ")";
  } else if (static_cast<unsigned long long>(status.st_size) > MaxSize) {
    reason = tooLarge;
  } else {
    // The file may grow while it is read: never more than MaxSize.
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      file.Bytes.append(buffer, static_cast<std::size_t>(n));
      // Checked after each block, so the excess is at most one buffer. A file of exactly MaxSize
      // bytes passes.
      if (file.Bytes.size() > MaxSize) {
        reason = tooLarge;
        break;
      }
    }
  }
  ::close(fd);
  // An empty reason means success; an empty file therefore gives Read with no bytes.
  if (!reason.empty()) return refuse(reason);
  return file;
}

TFileStamp FileStampOf(const std::string& NativePath) {
  struct stat status {};
  // Any failure of stat gives the empty stamp, for instance a folder on the way that may not be
  // searched.
  if (::stat(NativePath.c_str(), &status) != 0) return {};
  TFileStamp stamp;
  stamp.Device = status.st_dev;
  stamp.Inode = status.st_ino;
  stamp.Size = static_cast<unsigned long long>(status.st_size);
  stamp.ModifiedNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
  // The change time also moves when a program sets the modification time back, so such a rewrite
  // still alters the stamp.
  stamp.ChangedNs = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
  return stamp;
}
