#include "platform/win32/serial_devices.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win32/win32.h"

namespace fs = std::filesystem;

namespace serial_devices {
namespace {

// "ttyS10" after "ttyS2": the trailing number compared as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& s) {
    std::size_t digits = s.size();
    while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
    const std::string number = s.substr(digits);
    return std::make_pair(s.substr(0, digits), number.empty() ? -1L : std::stol(number));
  };
  return split(a) < split(b);
}

std::vector<std::string> Matching(const std::string& folder, const std::string& start) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(start, 0) == 0) names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

// The 8250 driver makes ttyS0..31 whether or not a UART is there; its "type"
// is 0 (unknown) where none is.
bool HasUart(const std::string& devicePath) {
  const std::string name = fs::path(devicePath).filename().string();
  std::ifstream type("/sys/class/tty/" + name + "/type");
  int value = -1;
  if (!(type >> value)) return true;  // no such information: keep it
  return value != 0;
}

// Whether the user of this process is a member of the group on record
// (/etc/group or the user's primary group).
bool ListedIn(gid_t group) {
  const passwd* user = ::getpwuid(::geteuid());
  if (user == nullptr) return false;
  if (user->pw_gid == group) return true;
  const struct group* entry = ::getgrgid(group);
  if (entry == nullptr || entry->gr_mem == nullptr) return false;
  for (char** member = entry->gr_mem; *member != nullptr; ++member) {
    if (std::strcmp(*member, user->pw_name) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> ListPorts(const std::string& Devices) {
  std::vector<std::string> ports;
  for (const std::string& link : Matching(Devices + "/serial/by-id", "")) {
    struct stat device {};
    if (::stat(link.c_str(), &device) == 0) ports.push_back(link);  // else its adapter is gone
  }
  for (const char* kind : {"ttyUSB", "ttyACM"}) {
    const std::vector<std::string> found = Matching(Devices, kind);
    ports.insert(ports.end(), found.begin(), found.end());
  }
  for (const std::string& port : Matching(Devices, "ttyS")) {
    if (HasUart(port)) ports.push_back(port);
  }
  return ports;
}

Diagnosis DiagnoseOpenFailure(const std::string& path, DWORD lastError, int lastErrno) {
  Diagnosis d;
  struct stat link {};
  struct stat node {};
  if (path.empty() || ::lstat(path.c_str(), &link) != 0) {
    d.problem = Problem::Missing;
    return d;
  }
  if (::stat(path.c_str(), &node) != 0) {
    d.problem = S_ISLNK(link.st_mode) ? Problem::LinkTargetMissing : Problem::Missing;
    std::error_code error;
    if (S_ISLNK(link.st_mode)) d.linkTarget = fs::read_symlink(path, error).string();
    return d;
  }
  if (S_ISDIR(node.st_mode)) {
    d.problem = Problem::Folder;
    return d;
  }
  const auto noPermission = [&] {
    d.problem = Problem::NoPermission;
    if (const struct group* entry = ::getgrgid(node.st_gid)) d.group = entry->gr_name;
    d.listedInGroup = ListedIn(node.st_gid);
    return d;
  };
  if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) return noPermission();

  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case ENXIO: case ENODEV: case EIO: case ENOENT: d.problem = Problem::Missing; break;
      case EBUSY: d.problem = Problem::Busy; break;  // held exclusively
      case EACCES: case EPERM: return noPermission();
      default: break;
    }
    return d;
  }
  // A holder that is no exclusive opener still has its lock: the same lock
  // the port takes, which also stops a second open in this process.
  const bool terminal = ::isatty(fd) != 0;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  if (!terminal || lastErrno == ENOTTY) {
    d.problem = Problem::NotSerialDevice;
  } else if (held) {
    d.problem = Problem::Busy;
  } else if (lastErrno == EISDIR) {
    d.problem = Problem::Folder;
  } else if (lastError == ERROR_FILE_NOT_FOUND || lastError == ERROR_PATH_NOT_FOUND) {
    d.problem = Problem::Missing;
  } else if (lastError == ERROR_ACCESS_DENIED) {
    d.problem = Problem::Busy;  // held a moment ago, or by this process
  }
  return d;
}

}  // namespace serial_devices
