#include "tools/plotix-render-files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/vcl/runtime.h"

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

bool CanRead(const std::string& path, std::string& error) {
  // Opened and read as the renderer opens and reads it, so the same names are
  // refused with the same words; the run-time library never waits for a
  // pipe's writer.
  TByteFile file;
  try {
    AssignFile(file, path);
    Reset(file, fmOpenRead);
    std::uint8_t first = 0;
    if (!Eof(file)) Read(file, first);
    CloseFile(file);
    return true;
  } catch (const EInOutError& failure) {
    error = failure.Message;
    if (file.Descriptor >= 0) {
      try {
        CloseFile(file);
      } catch (const EInOutError&) {
      }
    }
    return false;
  }
}
