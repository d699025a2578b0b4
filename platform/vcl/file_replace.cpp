#include "platform/vcl/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void Fail(int error) { throw EInOutError(std::strerror(error), error); }

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void ReplaceFileContents(const std::string& NativePath, const std::string& Bytes) {
  std::string temporary = NativePath + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno);
  // mkostemp makes the file 0600; a settings file is as readable as any.
  ::fchmod(fd, 0644);
  if (!WriteAll(fd, Bytes) || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    Fail(error);
  }
  if (::close(fd) != 0 || ::rename(temporary.c_str(), NativePath.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(error);
  }
  // The rename itself reaches the disk with its folder.
  const std::size_t slash = NativePath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : NativePath.substr(0, slash);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}
