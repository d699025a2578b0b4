// Plot files for the renderer's tests: a fresh folder per test, files written
// byte for byte, and the number of open descriptors to show that every way
// out of the renderer closes its file.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/vcl/sysutils.h"
#include "tests/plot/recording_canvas.h"
#include "plot/hpgl_renderer.h"

class PlotFolder {
 public:
  PlotFolder() {
    static std::atomic<int> serial{0};
    Path = std::filesystem::temp_directory_path() /
           ("plotix-hpgl-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(Path);
  }
  ~PlotFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  PlotFolder(const PlotFolder&) = delete;
  PlotFolder& operator=(const PlotFolder&) = delete;

  // Writes the bytes to a new file in the folder and returns its path.
  AnsiString Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = Path / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

  std::filesystem::path Path;
};

inline int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Each test starts with the colour cycle at its beginning, as after start-up.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { PenCycle = 0; }
  PlotFolder Folder;
};

enum class Outcome { Ends, InOutError, ConvertError };

inline const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ends: return "ends";
    case Outcome::InOutError: return "EInOutError";
    case Outcome::ConvertError: return "EConvertError";
  }
  return "?";
}

// Draws the file and tells how the drawing ended; any other exception fails
// the test by leaving it.
inline Outcome DrawAndCatch(const AnsiString& path, TCanvas* canvas, bool toScreen) {
  try {
    DrawHpgl(path, canvas, toScreen);
    return Outcome::Ends;
  } catch (const EInOutError&) {
    return Outcome::InOutError;
  } catch (const EConvertError&) {
    return Outcome::ConvertError;
  }
}

// A readable test name from a case label: letters and digits kept, the rest
// turned into underscores.
inline std::string CaseName(const std::string& label) {
  std::string name;
  for (char c : label) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return name;
}
