#include "tools/plotix-render-files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win32/prefix.h"

namespace {

mode_t gUmask = 022;

bool WriteAll(int fd, const std::string& bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void RememberUmask() {
  gUmask = ::umask(022);
  ::umask(gUmask);
}

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // A hidden name beside the target: the rename stays inside one file system.
  // A long name is shortened so that the temporary one stays within the limit.
  const std::string base = target.filename().string().substr(0, 200);
  std::string pattern = (folder / ("." + base + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool written = ::fchmod(fd, 0666 & ~gUmask) == 0 || (error = std::strerror(errno), false);
  written = written && WriteAll(fd, bytes, error);
  // The close is where some file systems report the write that did not fit.
  if (::close(fd) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  if (written && ::rename(name.data(), path.c_str()) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  if (!written) ::unlink(name.data());
  return written;
}

bool WriteStandardOutput(const std::string& bytes, std::string& error) {
  return WriteAll(STDOUT_FILENO, bytes, error);
}

namespace {

// What a name that is no regular file names, for the message that refuses it.
const char* KindOfNode(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "an unknown kind";
}

// The reason in the words the renderer's file errors use.
std::string Reason(int error, const std::string& path) {
  switch (error) {
    case ENOENT: return "File not found: " + path;
    case ENOTDIR: return "Path not found: " + path;
    case EACCES:
    case EPERM: return "Access denied: " + path;
    default: return std::string(std::strerror(error)) + ": " + path;
  }
}

}  // namespace

bool CanRead(const std::string& path, std::string& error) {
  // The name as the renderer maps it (DOS paths, the prefix's drives). Without
  // O_NONBLOCK a pipe would block in the open until a writer came.
  const std::string native = prefix::NativePath(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(errno, path);
    return false;
  }
  struct stat info {};
  bool readable = ::fstat(fd, &info) == 0 || (error = Reason(errno, path), false);
  if (readable && !S_ISREG(info.st_mode)) {
    error = std::string("Not a regular file (") + KindOfNode(info.st_mode) + "): " + path;
    readable = false;
  }
  char byte = 0;
  ssize_t n = 0;
  while (readable && (n = ::pread(fd, &byte, 1, 0)) < 0 && errno == EINTR) {
  }
  if (readable && n < 0) {
    error = Reason(errno, path);
    readable = false;
  }
  ::close(fd);
  return readable;
}
