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

namespace {

// Where a chain of symbolic links ends: the name of the file that the last
// link names, whether or not that file exists. A name that is no link is its
// own end.
std::string FollowLinks(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (hops == 40) Fail(ELOOP);  // the kernel's own limit
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                       '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) Fail(errno);
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) Fail(ENOENT);
    if (target.front() != '/') {
      target = (std::filesystem::path(path).parent_path() / target).string();
    }
    path = std::move(target);
  }
}

// Writes into what the name opens, without creating or truncating it.
void WriteStraightInto(const std::string& path, const std::string& bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(errno);
  try {
    WriteAllBytes(fd, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

void ReplaceRegularFile(const std::string& path, const std::string& bytes, bool durable,
                        const struct stat* existing) {
  const std::filesystem::path target(path);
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
    const mode_t mode = existing != nullptr ? (existing->st_mode & 07777) : (0666 & ~Umask());
    if (::fchmod(fd, mode) != 0) Fail(errno);
    WriteAllBytes(fd, bytes);
    if (durable && ::fsync(fd) != 0) Fail(errno);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The close is where some file systems report the write that did not fit.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(error);
  }
  if (durable) SyncFolderOf(target);  // the rename reaches the disk with its folder
}

}  // namespace

void ReplaceFileContents(const std::string& NativePath, const std::string& Bytes, bool Durable) {
  struct stat status {};
  if (::stat(NativePath.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) Fail(EISDIR);
    if (!S_ISREG(status.st_mode)) return WriteStraightInto(NativePath, Bytes);
    return ReplaceRegularFile(FollowLinks(NativePath), Bytes, Durable, &status);
  }
  if (errno != ENOENT) Fail(errno);
  ReplaceRegularFile(FollowLinks(NativePath), Bytes, Durable, nullptr);
}
