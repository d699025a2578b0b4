#include "platform/vcl/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

[[noreturn]] void Fail(int error) { throw EInOutError(std::strerror(error), error); }

// The process's umask, read where reading it changes nothing: umask() itself
// sets it, which another thread creating a file at that moment would feel.
mode_t Umask() {
  static const mode_t mask = [] {
    unsigned value = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
      char line[256];
      while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "Umask: %o", &value) == 1) break;
      }
      std::fclose(status);
    }
    return static_cast<mode_t>(value);
  }();
  return mask;
}

void SyncFolderOf(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

}  // namespace

void WriteAllBytes(int Descriptor, const std::string& Bytes) {
  std::size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(Descriptor, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n == 0 ? ENOSPC : errno);
    done += static_cast<std::size_t>(n);
  }
}

void ReplaceFileContents(const std::string& NativePath, const std::string& Bytes, bool Durable) {
  const std::filesystem::path target(NativePath);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // A hidden name beside the target: the rename stays inside one file system.
  // A long name is shortened so that the temporary one stays within the limit.
  std::string temporary =
      (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno);
  try {
    // mkostemp makes the file 0600.
    if (::fchmod(fd, 0666 & ~Umask()) != 0) Fail(errno);
    WriteAllBytes(fd, Bytes);
    if (Durable && ::fsync(fd) != 0) Fail(errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The close is where some file systems report the write that did not fit.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), NativePath.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(error);
  }
  if (Durable) SyncFolderOf(target);  // the rename reaches the disk with its folder
}
