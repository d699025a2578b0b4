#include "tools/plotix-render-files.h"

#include <unistd.h>

#include "platform/vcl/file_replace.h"
#include "platform/vcl/runtime.h"

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  try {
    ReplaceFileContents(path, bytes, /*Durable=*/false);  // a batch pays no flush per picture
    return true;
  } catch (const EInOutError& failure) {
    error = failure.Message;
    return false;
  }
}

bool WriteStandardOutput(const std::string& bytes, std::string& error) {
  try {
    WriteAllBytes(STDOUT_FILENO, bytes);
    return true;
  } catch (const EInOutError& failure) {
    error = failure.Message;
    return false;
  }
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
