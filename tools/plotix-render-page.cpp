/*
 * Captures a print job as PDF bytes and turns single pages of such bytes into PNG images, passing
 * the PDF through memory files. PrintToPdf points the shared printer at one by path, runs the
 * callback and reads the bytes back. RasterisePdfPage uses no printer: it hands a memory file of
 * its own to a child process as standard input and collects the PNG through a pipe.
 */
#include "tools/plotix-render-page.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/vcl/printers.h"

extern char** environ;

namespace {

// A file in memory: the printer writes its PDF where no full disk can cut it.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("plotix-render", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return fd_; }
  // The name resolves only inside this process and while fd_ is open, so the object must outlive
  // every use of the path.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  bool ReadAll(std::string& bytes) const {
    char buffer[65536];
    for (off_t at = 0;;) {
      // pread takes its own offset, so reading starts at byte 0 wherever the descriptor's position
      // stands.
      const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }
  bool WriteAll(const std::string& bytes) const {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      done += static_cast<std::size_t>(n);
    }
    // The child's standard input is a duplicate that shares this file position; without the rewind
    // it would start reading at the end of the PDF.
    return ::lseek(fd_, 0, SEEK_SET) == 0;
  }

 private:
  int fd_;
};

}  // namespace

bool PrintToPdf(const std::function<void()>& print, std::string& pdf, std::string& error) {
  MemoryFile file;
  if (file.fd() < 0) {
    error = std::strerror(errno);
    return false;
  }
  TPrinter* printer = Printer();
  printer->SetPdfFileName(file.Path());
  try {
    print();
  } catch (...) {
    printer->SetPdfFileName("");
    file.ReadAll(pdf);  // what the job printed before the error
    throw;
  }
  printer->SetPdfFileName("");
  if (!file.ReadAll(pdf)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool RasterisePdfPage(const std::string& pdf, std::size_t page, std::string& png,
                      std::string& error) {
  MemoryFile input;
  int out[2] = {-1, -1};
  if (input.fd() < 0 || !input.WriteAll(pdf) || ::pipe2(out, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // pdftoppm reads the PDF from its standard input and writes the PNG to its
  // standard output when it is given no file names.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.fd(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The same number as first and last page limits the run to one page: page 3 gives -f 3 -l 3.
  const std::string number = std::to_string(page);
  std::vector<std::string> arguments = {"pdftoppm", "-png",      "-r",          "360", "-aa",
                                        "no",       "-aaVector", "no",          "-f",  number,
                                        "-l",       number,      "-singlefile", "-"};
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawnp returns the error number itself, so the message below uses spawned and not errno.
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    error = std::string("cannot run pdftoppm: ") + std::strerror(spawned);
    return false;
  }
  // png may already hold bytes; a failure cuts it back to this length, dropping partial output.
  const std::size_t before = png.size();
  char buffer[65536];
  // The pipe is drained before waitpid, since a child blocked on a full pipe would never exit. End
  // of file arrives only because the parent has closed its own write end.
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    png.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit status of 0 without a single byte of output counts as a failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || png.size() == before) {
    png.resize(before);
    error = "pdftoppm could not rasterise the page";
    return false;
  }
  return true;
}
