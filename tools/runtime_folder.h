// A run-time folder for a command-line program that starts Qt.
//
// Qt wants XDG_RUNTIME_DIR. Where the session sets none (cron, ssh, a
// container) it falls back to /tmp/runtime-<user> and says so on standard
// error at every run, among the program's own messages. While an object of
// this class lives, an unset or empty XDG_RUNTIME_DIR names a private folder
// (mode 0700) made in TMPDIR, which is removed with everything in it when
// the object goes. A set XDG_RUNTIME_DIR is left alone, as is the fallback
// when no folder can be made. Make it before the Qt application, on the main
// thread, while no other thread reads the environment.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TemporaryRuntimeFolder {
 public:
  TemporaryRuntimeFolder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set != nullptr && *set != '\0') return;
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
  std::string path_;
};
