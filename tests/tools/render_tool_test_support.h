// plotix-render run as a program: a fresh folder per test, the tool's exit
// status and what it wrote on standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plot/hpgl_renderer_test_support.h"

inline const std::string Tool = PLOTIX_RENDER_PATH;
inline const std::string Examples = PLOTIX_EXAMPLES_DIR;

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct PngSize {
  unsigned Width = 0;
  unsigned Height = 0;
};

// The size from the PNG header; 0 x 0 when the bytes are no PNG.
inline PngSize SizeOfPng(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
  auto word = [&](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {word(16), word(20)};
}

// Whether a program is on the PATH (the PDF tools a test reads with).
inline bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command writes to its standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// 0 for white, 255 for black or any full colour.
inline int Darkness(QRgb c) { return 255 - std::min({qRed(c), qGreen(c), qBlue(c)}); }

class RenderTool : public ::testing::Test {
 protected:
  // Runs the tool with these arguments; returns its exit status and keeps
  // what it wrote to standard output and standard error.
  int Run(const std::vector<std::string>& arguments) {
    std::string command = Quote(Tool);
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    const std::filesystem::path output = Folder.Path / "stdout.txt";
    const std::filesystem::path errors = Folder.Path / "stderr.txt";
    command += " >" + Quote(output.string()) + " 2>" + Quote(errors.string());
    const int status = std::system(command.c_str());
    Output = ReadAll(output);
    Errors = ReadAll(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string In(const std::string& name) const { return (Folder.Path / name).string(); }

  PlotFolder Folder;
  std::string Output;
  std::string Errors;
};

// A plot of a few lines and a label.
inline const std::string GoodPlot = "SP1;PU;PA400,100;PD;PA3200,100,3200,1400;LBOK;SP\r";
