// libFuzzer target for the mapping of DOS paths onto the prefix. On a small
// tree of folders made at start, for any text after "c:\":
// - The mapped path never leaves drive_c, even lexically ("..", NUL bytes).
// - The part of it that exists on disk is the same whatever the letter case
//   of the text, and whatever missing folder a ".." takes back first.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/prefix.h"

namespace {

namespace fs = std::filesystem;

std::string Drive;  // <prefix>/drive_c

void Check(bool condition, const char* what, const std::string& path) {
  if (!condition) {
    std::fprintf(stderr, "prefix_fuzz: %s: %s\n", what, path.c_str());
    std::abort();
  }
}

std::string WithCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The leading components of a mapped path that exist, as one path.
std::string ExistingPart(const std::string& mapped) {
  std::string existing;
  std::string current;
  std::size_t start = 0;
  while (start <= mapped.size()) {
    std::size_t end = mapped.find('/', start + 1);
    if (end == std::string::npos) end = mapped.size();
    current = mapped.substr(0, end);
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) break;
    existing = current;
    if (end == mapped.size()) break;
    start = end;
  }
  return existing;
}

void RemovePrefix() {
  std::error_code ignored;
  fs::remove_all(fs::path(Drive).parent_path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path root =
      fs::temp_directory_path() / ("plotix-prefix-fuzz-" + std::to_string(::getpid()));
  ::setenv("PLOTIX_PREFIX", root.c_str(), 1);
  Drive = (root / "drive_c").string();
  for (const char* folder : {"PLOTIX/Sub/deep", "Café/Müller", "a/B/c",
                             "\xff"
                             "x/y"}) {
    fs::create_directories(fs::path(Drive) / folder);
  }
  for (const char* file : {"PLOTIX/2403051407.HPG", "a/B/File.txt"}) {
    std::FILE* f = std::fopen((fs::path(Drive) / file).c_str(), "w");
    if (f != nullptr) std::fclose(f);
  }
  std::atexit(RemovePrefix);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string dos = "c:\\" + text;
  const std::string mapped = prefix::NativePath(dos);
  if (text.find('\0') != std::string::npos) {
    Check(mapped.empty(), "a name with a NUL byte was mapped", mapped);
    return 0;
  }
  Check(mapped.rfind(Drive, 0) == 0, "mapped outside the drive", mapped);
  const std::string normal = fs::path(mapped).lexically_normal().string();
  Check(normal.rfind(Drive, 0) == 0, "climbs out of the drive", normal);
  const std::string rest = mapped.substr(Drive.size());
  Check(rest.empty() || rest[0] == '/', "mapped beside the drive", mapped);
  Check(("/" + rest + "/").find("/../") == std::string::npos, "a '..' is left in the path", mapped);

  const std::string existing = ExistingPart(mapped);
  for (const std::string& other :
       {"c:\\" + WithCase(text, true), "C:\\" + WithCase(text, false),
        "c:\\NoSuchFolder\\..\\" + text, "c:\\gone\\Deeper\\..\\..\\" + text}) {
    Check(ExistingPart(prefix::NativePath(other)) == existing,
          "another road reaches another folder", other);
  }
  return 0;
}
