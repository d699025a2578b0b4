// A run-time folder for a command-line program that starts Qt.
//
// Qt wants XDG_RUNTIME_DIR: a folder of the user's own, mode 0700. Where the
// session sets none (cron, ssh, a container), or one Qt refuses (another
// user's, after sudo), Qt says so on standard error at every run, among the
// program's own messages, and falls back to /tmp/runtime-<user>. While an
// object of this class lives, XDG_RUNTIME_DIR names a private folder (mode
// 0700) made in TMPDIR instead, which is removed with everything in it when
// the object goes. A usable XDG_RUNTIME_DIR is left alone, as is the
// fallback when no folder can be made. Make it before the Qt application, on
// the main thread, while no other thread reads the environment.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TemporaryRuntimeFolder {
 public:
  TemporaryRuntimeFolder() {
    if (Usable(std::getenv("XDG_RUNTIME_DIR"))) return;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::string name = (folder / "plotix-runtime-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return;
    path_ = name;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~TemporaryRuntimeFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TemporaryRuntimeFolder(const TemporaryRuntimeFolder&) = delete;
  TemporaryRuntimeFolder& operator=(const TemporaryRuntimeFolder&) = delete;

 private:
  // What Qt accepts without a word: a folder of the user's own that only
  // the user may use.
  static bool Usable(const char* folder) {
    if (folder == nullptr || *folder == '\0') return false;
    struct stat status {};
    if (::stat(folder, &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 0777) == 0700;
  }

  std::string path_;
};
