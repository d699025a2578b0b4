// The prefix: DOS names of drives, folders and COM ports mapped onto the
// Linux file system.
#include "platform/win32/prefix.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace prefix {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  return "/";
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Equal except for the letter case of ASCII letters. Names are UTF-8 (or any
// bytes): no byte of a multi-byte UTF-8 character is an ASCII letter, so
// folding byte by byte never touches one.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The entry of `folder` that matches `name` regardless of case: the exact
// spelling when it exists, else the first match in byte order (so the result
// does not depend on the order in which the directory lists its entries).
// Empty when nothing matches.
std::string FindEntry(const std::string& folder, const std::string& name) {
  if (Exists(folder + "/" + name)) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (SameNameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string> SplitDosPath(std::string_view rest) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

// Creates the native folder `path` and every missing folder above it.
// Empty on success, else "<folder>: <reason>" for the one that failed.
std::string MakeFolders(const std::string& path) {
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = path.find('/', end + 1);
    const std::string folder = path.substr(0, end);
    if (folder.empty()) continue;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return folder + ": " + std::strerror(ENOTDIR);
      continue;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
      return folder + ": " + std::strerror(errno);
  }
  return {};
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string Root() {
  if (const char* env = std::getenv("PLOTIX_PREFIX"); env != nullptr && *env != '\0')
    return WithoutTrailingSlashes(env);
  return WithoutTrailingSlashes(HomeFolder() + "/.plotix");
}

int ComPortNumber(std::string_view name) {
  if (name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
  if (name.size() < 4) return 0;
  for (int i = 0; i < 3; ++i) {
    const char c = name[i];
    if (c != "COM"[i] && c != "com"[i]) return 0;
  }
  name.remove_prefix(3);
  if (name.size() > 3 || name[0] == '0') return 0;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= kHighestComPort ? number : 0;
}

std::string ComLinkPath(int portNo) { return Root() + "/dosdevices/com" + std::to_string(portNo); }

namespace {

struct DefinedDevices {
  std::mutex lock;
  std::map<int, std::string> paths;
};

DefinedDevices& Defined() {
  static DefinedDevices devices;
  return devices;
}

}  // namespace

void DefineComDevice(int portNo, const std::string& path) {
  DefinedDevices& defined = Defined();
  const std::lock_guard<std::mutex> guard(defined.lock);
  if (path.empty()) {
    defined.paths.erase(portNo);
  } else {
    defined.paths[portNo] = path;
  }
}

std::string ComDevicePath(int portNo) {
  {
    DefinedDevices& defined = Defined();
    const std::lock_guard<std::mutex> guard(defined.lock);
    if (const auto it = defined.paths.find(portNo); it != defined.paths.end()) return it->second;
  }
  const std::string link = ComLinkPath(portNo);
  if (Exists(link)) return link;
  // COM1 is ttyS0; there is no device before it.
  if (portNo < 1) return {};
  return "/dev/ttyS" + std::to_string(portNo - 1);
}

std::string NativePath(const std::string& path) {
  // The system would read a name only up to its NUL: another name than given.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  if (path.front() == '/') return path;  // already native

  std::string base;
  std::string_view rest = path;
  bool relative = false;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    base = Root() + "/drive_" + static_cast<char>(FoldAscii(static_cast<unsigned char>(path[0])));
    rest.remove_prefix(2);
  } else if (path.front() == '\\') {
    base = Root() + "/drive_c";  // rooted without a drive: the system drive
  } else {
    base = ".";  // relative to the working folder
    relative = true;
  }

  std::vector<std::string> mapped;
  // How many of the mapped components, from the first, exist on disk: below
  // a missing one nothing exists either, until ".." takes it away again.
  std::size_t onDisk = 0;
  for (const std::string& part : SplitDosPath(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // A drive's root has nothing above it; the working folder has.
      if (!mapped.empty() && mapped.back() != "..") {
        mapped.pop_back();
        onDisk = std::min(onDisk, mapped.size());
      } else if (relative) {
        mapped.emplace_back("..");
        if (onDisk + 1 == mapped.size()) ++onDisk;
      }
      continue;
    }
    std::string found;
    if (onDisk == mapped.size()) {
      std::string folder = base;
      for (const std::string& m : mapped) folder += "/" + m;
      found = FindEntry(folder, part);
    }
    if (found.empty()) {
      found = part;
    } else {
      ++onDisk;
    }
    mapped.push_back(std::move(found));
  }

  std::string result = base;
  for (const std::string& m : mapped) result += "/" + m;
  if (result.rfind("./", 0) == 0) result.erase(0, 2);
  return result;
}

std::string Prepare(const std::vector<std::string>& folders) {
  for (const std::string& own : {Root() + "/drive_c", Root() + "/dosdevices"}) {
    if (std::string error = MakeFolders(own); !error.empty()) return error;
  }
  for (const std::string& folder : folders) {
    const std::string native = NativePath(folder);
    if (native.empty()) return folder.substr(0, folder.find('\0')) + ": " + std::strerror(EINVAL);
    if (std::string error = MakeFolders(native); !error.empty()) return error;
  }
  return {};
}

}  // namespace prefix
