// The tty behind COMn: opening it exclusively, its I/O worker, line control
// and status. Line settings live in serial_termios2.cpp.
//
// The worker thread polls the tty and an eventfd (the port's wake-ups). It
// reads only while the port's input queue has room, so a full queue leaves
// bytes in the driver and flow control can act; it drains the pending write
// as the tty takes it. Received bytes carry in-band marks (PARMRK) that
// MarkDecoder turns into data, error bits and breaks; where the driver counts
// errors (TIOCGICOUNT) the counters tell parity from framing errors and add
// overruns, which are never marked. A hang-up (POLLHUP, read returning 0, EIO)
// means the device went away.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win32/serial_marks.h"
#include "platform/win32/serial_port.h"
#include "platform/win32/serial_tty_settings.h"

namespace win32_internal {
namespace {

// errno of open() and friends -> what CreateFileA reports.
DWORD Win32Error(int error) {
  switch (error) {
    case ENOENT: case ENOTDIR: case ENXIO: case ENODEV: case EIO:
      return ERROR_FILE_NOT_FOUND;  // no such device behind the name
    case EACCES: case EPERM: case EBUSY: case EWOULDBLOCK:
      return ERROR_ACCESS_DENIED;  // not ours, or in use
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// A pseudo-terminal or an adapter without modem lines refuses these
// requests: that means "no such line", not a failure.
bool Unsupported(int error) { return error == ENOTTY || error == EINVAL; }

DWORD LineRequest(int fd, unsigned long request, int bits) {
  if (::ioctl(fd, request, &bits) == 0 || Unsupported(errno)) return 0;
  return errno == EIO ? ERROR_DEVICE_REMOVED : ERROR_GEN_FAILURE;
}

// Ports this process has open, by real path: a second CreateFileA fails
// before it opens the device (which would already toggle its lines).
std::mutex openPathsMutex;
std::set<std::string> openPaths;

bool ClaimPath(const std::string& path) {
  std::lock_guard lock(openPathsMutex);
  return openPaths.insert(path).second;
}

void ReleasePath(const std::string& path) {
  std::lock_guard lock(openPathsMutex);
  openPaths.erase(path);
}

DWORD DtrControl(const DCB& dcb) { return (dcb.Flags >> DCB_fDtrControlShift) & 3u; }
DWORD RtsControl(const DCB& dcb) { return (dcb.Flags >> DCB_fRtsControlShift) & 3u; }

class TtyDevice : public CommDevice {
 public:
  TtyDevice(std::string path, int fd, int wakeFd) : path_(std::move(path)), fd_(fd), wakeFd_(wakeFd) {
    serial_icounter_struct counts{};
    hasCounters_ = ::ioctl(fd_, TIOCGICOUNT, &counts) == 0;
    overrunBase_ = counts.overrun + counts.buf_overrun;
    frameBase_ = counts.frame;
    parityBase_ = counts.parity;
    state_.DCBlength = sizeof(DCB);
    state_.Flags = DCB_fBinary | (DTR_CONTROL_ENABLE << DCB_fDtrControlShift) |
                   (RTS_CONTROL_ENABLE << DCB_fRtsControlShift);
    tty_settings::Read(fd_, &state_);
    decoder_.SetParityEnabled(state_.Parity != NOPARITY);
  }

  ~TtyDevice() override { Shutdown(); }

  void Attach(const std::shared_ptr<CommPort>& port) override {
    port_ = port.get();
    worker_ = std::thread([this] { Run(); });
  }

  void Shutdown() override {
    if (fd_ < 0) return;
    stop_ = true;
    Wake();
    if (worker_.joinable()) worker_.join();
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    ::close(wakeFd_);
    fd_ = -1;
    ReleasePath(path_);
  }

  DWORD ApplyState(const DCB& wanted, DCB* accepted) override {
    // What Linux cannot do is refused rather than pretended: there is no
    // DTR/DSR handshake, no RTS toggling, no DSR-gated input, and CTS
    // output flow comes only together with RTS input flow (CRTSCTS).
    constexpr DWORD kUnsupported = DCB_fOutxDsrFlow | DCB_fDsrSensitivity | DCB_fErrorChar |
                                   DCB_fNull | DCB_fAbortOnError;
    const bool ctsFlow = (wanted.Flags & DCB_fOutxCtsFlow) != 0;
    const bool rtsFlow = RtsControl(wanted) == RTS_CONTROL_HANDSHAKE;
    if ((wanted.Flags & kUnsupported) != 0 || DtrControl(wanted) == DTR_CONTROL_HANDSHAKE ||
        RtsControl(wanted) == RTS_CONTROL_TOGGLE || ctsFlow != rtsFlow)
      return ERROR_NOT_SUPPORTED;
    DWORD rate = 0;
    if (DWORD error = tty_settings::Apply(fd_, wanted, &rate)) return error;

    const bool dtr = DtrControl(wanted) == DTR_CONTROL_ENABLE;
    const bool rts = RtsControl(wanted) != RTS_CONTROL_DISABLE;
    DWORD lineError = LineRequest(fd_, dtr ? TIOCMBIS : TIOCMBIC, TIOCM_DTR);
    if (lineError == 0) lineError = LineRequest(fd_, rts ? TIOCMBIS : TIOCMBIC, TIOCM_RTS);

    state_ = wanted;
    state_.DCBlength = sizeof(DCB);
    state_.Flags |= DCB_fBinary;  // the only mode there is
    state_.BaudRate = rate;
    {
      std::lock_guard lock(decoderMutex_);
      decoder_.SetParityEnabled(wanted.Parity != NOPARITY);
    }
    *accepted = state_;
    return lineError;
  }

  void ReadState(DCB* dcb) override {
    *dcb = state_;
    tty_settings::Read(fd_, dcb);
  }

  DWORD SetQueueSizes(DWORD, DWORD) override { return 0; }
  DWORD AcceptTimeouts(const COMMTIMEOUTS&) override { return 0; }
  DWORD ReadRefusal() override { return 0; }

  DWORD Escape(DWORD function) override {
    switch (function) {
      case SETRTS: return LineRequest(fd_, TIOCMBIS, TIOCM_RTS);
      case CLRRTS: return LineRequest(fd_, TIOCMBIC, TIOCM_RTS);
      case SETDTR: return LineRequest(fd_, TIOCMBIS, TIOCM_DTR);
      case CLRDTR: return LineRequest(fd_, TIOCMBIC, TIOCM_DTR);
      case SETBREAK:
        return ::ioctl(fd_, TIOCSBRK) == 0 || Unsupported(errno) ? 0 : ERROR_GEN_FAILURE;
      case CLRBREAK:
        return ::ioctl(fd_, TIOCCBRK) == 0 || Unsupported(errno) ? 0 : ERROR_GEN_FAILURE;
      case SETXOFF: return ::tcflow(fd_, TCOOFF) == 0 ? 0 : ERROR_GEN_FAILURE;
      case SETXON: return ::tcflow(fd_, TCOON) == 0 ? 0 : ERROR_GEN_FAILURE;
      default: return ERROR_INVALID_PARAMETER;
    }
  }

  void FlushInput() override {
    ::tcflush(fd_, TCIFLUSH);
    std::lock_guard lock(decoderMutex_);
    decoder_.Reset();
  }
  void FlushOutput() override { ::tcflush(fd_, TCOFLUSH); }

  DWORD DriverInputBytes() override {
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
  }
  DWORD DriverOutputBytes() override {
    int n = 0;
    return ::ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
  }

  DWORD TakeErrors() override {
    if (!hasCounters_) return 0;
    serial_icounter_struct counts{};
    if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) return 0;
    const int overruns = counts.overrun + counts.buf_overrun;
    const bool more = overruns != overrunBase_;
    overrunBase_ = overruns;
    return more ? CE_OVERRUN : 0;
  }

  long Write(const BYTE* data, std::size_t size, DWORD* error) override {
    const ssize_t n = ::write(fd_, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EAGAIN || errno == EINTR) return 0;
    *error = (errno == EIO || errno == ENXIO) ? ERROR_DEVICE_REMOVED : ERROR_GEN_FAILURE;
    return -1;
  }

  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
  }

 private:
  // Parity and framing errors told apart by the driver's counters, where it
  // keeps them; 0 leaves the decoder's guess.
  DWORD CountedMarkErrors() {
    if (!hasCounters_) return 0;
    serial_icounter_struct counts{};
    if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) return 0;
    DWORD errors = 0;
    if (counts.frame != frameBase_) errors |= CE_FRAME;
    if (counts.parity != parityBase_) errors |= CE_RXPARITY;
    frameBase_ = counts.frame;
    parityBase_ = counts.parity;
    return errors;
  }

  void Deliver(const BYTE* raw, std::size_t size) {
    UnmarkedInput input;
    {
      std::lock_guard lock(decoderMutex_);
      decoder_.Decode(raw, size, &input);
    }
    if (input.errorMarks > 0) {
      if (DWORD counted = CountedMarkErrors())
        input.errors = (input.errors & ~(CE_FRAME | CE_RXPARITY)) | counted;
    }
    if (!input.data.empty() || input.errors != 0)
      port_->Received(input.data.data(), input.data.size(), input.errors);
  }

  void Run() {
    BYTE raw[4096];
    while (!stop_) {
      const std::size_t room = port_->InputRoom();
      const bool output = port_->WritePending();
      pollfd fds[2] = {{fd_, 0, 0}, {wakeFd_, POLLIN, 0}};
      if (room > 0) fds[0].events |= POLLIN;
      if (output) fds[0].events |= POLLOUT;
      // With no room and nothing to write, a hung-up tty would report
      // POLLHUP without end: wait for a wake-up alone.
      const nfds_t count = fds[0].events != 0 ? 2 : 1;
      pollfd* first = count == 2 ? &fds[0] : &fds[1];
      if (::poll(first, count, -1) < 0) {
        if (errno == EINTR) continue;
        port_->DeviceLost();
        return;
      }
      if (fds[1].revents & POLLIN) {
        std::uint64_t counter = 0;
        [[maybe_unused]] ssize_t ignored = ::read(wakeFd_, &counter, sizeof counter);
      }
      if (stop_ || count == 1) continue;

      const short happened = fds[0].revents;
      if ((happened & (POLLHUP | POLLERR)) && room == 0) {
        // Gone while the queue is full: what is queued stays readable.
        port_->DeviceLost();
        return;
      }
      if (happened & (POLLIN | POLLHUP | POLLERR)) {
        const std::size_t want = std::min(room, sizeof raw);
        const ssize_t n = ::read(fd_, raw, want);
        if (n > 0) {
          Deliver(raw, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          port_->DeviceLost();
          return;
        }
      }
      if (happened & POLLOUT) port_->DrainOutput();
      if (happened & POLLNVAL) {
        port_->DeviceLost();
        return;
      }
    }
  }

  const std::string path_;
  int fd_;
  int wakeFd_;
  CommPort* port_ = nullptr;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  DCB state_{};
  std::mutex decoderMutex_;
  MarkDecoder decoder_;
  bool hasCounters_ = false;
  int overrunBase_ = 0;  // under the port's lock
  int frameBase_ = 0;    // the worker's
  int parityBase_ = 0;
};

}  // namespace

std::unique_ptr<CommDevice> OpenTtyDevice(const std::string& path, DWORD* error, int* osError) {
  *osError = 0;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    *osError = errno;
    *error = Win32Error(*osError);
    return nullptr;
  }
  const std::string real = resolved;
  if (!ClaimPath(real)) {
    *error = ERROR_ACCESS_DENIED;  // open in this process already
    return nullptr;
  }
  // `cause` is the errno of the call that failed, taken before close() can
  // change it.
  auto fail = [&](DWORD code, int cause, int fd) -> std::unique_ptr<CommDevice> {
    if (fd >= 0) ::close(fd);
    ReleasePath(real);
    *error = code;
    *osError = cause;
    return nullptr;
  };
  const int fd = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(Win32Error(errno), errno, -1);
  if (!::isatty(fd)) return fail(ERROR_NOT_SUPPORTED, errno, fd);  // ENOTTY: no serial device
  // Other processes: flock holds against everyone, root included; TIOCEXCL
  // makes the device refuse further opens by anyone but root.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(ERROR_ACCESS_DENIED, errno, fd);
  ::ioctl(fd, TIOCEXCL);
  // The flag outlives the descriptor: clear it on the way out, as Shutdown does.
  auto failExclusive = [&](DWORD code, int cause) {
    ::ioctl(fd, TIOCNXCL);
    return fail(code, cause, fd);
  };
  if (int rawError = tty_settings::MakeRaw(fd))
    return failExclusive(Win32Error(rawError), rawError);
  const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) return failExclusive(Win32Error(errno), errno);
  return std::make_unique<TtyDevice>(real, fd, wakeFd);
}

}  // namespace win32_internal
