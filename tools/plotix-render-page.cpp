#include "tools/plotix-render-page.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "platform/vcl/printers.h"

extern char** environ;

namespace {

bool IsWritten(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) &&
         std::filesystem::file_size(path, error) > 0;
}

// Runs a program found on PATH and waits for it; true when it exits with 0.
bool Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::cerr << "plotix-render: cannot run " << arguments[0] << "\n";
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool RenderPageToPdf(const std::string& pdfPath, const PageDrawing& draw) {
  TPrinter* printer = Printer();
  std::error_code ignored;
  std::filesystem::remove(pdfPath, ignored);  // a stale file must not pass for a new one
  try {
    printer->SetPdfFileName(pdfPath);
    printer->BeginDoc();
  } catch (const Exception& error) {
    std::cerr << "plotix-render: " << pdfPath << ": " << error.Message << "\n";
    printer->SetPdfFileName("");
    return false;
  }
  try {
    draw(printer->Canvas());
  } catch (...) {
    printer->EndDoc();  // the page drawn so far is still printed
    printer->SetPdfFileName("");
    throw;
  }
  printer->EndDoc();
  printer->SetPdfFileName("");
  return IsWritten(pdfPath);
}

bool RenderPageToPng(const std::string& pngPath, const PageDrawing& draw) {
  const std::filesystem::path pdf = std::filesystem::temp_directory_path() /
                                    ("plotix-render-" + std::to_string(::getpid()) + ".pdf");
  bool written = RenderPageToPdf(pdf.string(), draw);
  if (written) {
    // pdftoppm adds ".png" to the name it is given.
    std::filesystem::path root = pngPath;
    root.replace_extension();
    std::error_code ignored;
    std::filesystem::remove(pngPath, ignored);
    written = Run({"pdftoppm", "-png", "-r", "360", "-aa", "no", "-aaVector", "no", "-singlefile",
                   pdf.string(), root.string()}) &&
              std::filesystem::exists(root.string() + ".png");
    if (written && root.string() + ".png" != pngPath) {
      std::filesystem::rename(root.string() + ".png", pngPath, ignored);
      written = !ignored;
    }
  }
  std::error_code ignored;
  std::filesystem::remove(pdf, ignored);
  return written;
}
