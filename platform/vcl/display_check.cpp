/*
 * Works out from the environment which display Qt would use and probes it without starting Qt.
 * DisplayAvailable picks the branch: a platform named in QT_QPA_PLATFORM first, then Wayland, then
 * X. The X probe connects to the server's local socket, while the Wayland probe only looks for a
 * socket file. A failed probe leaves its one-line reason in the caller's string.
 */
#include "platform/vcl/display_check.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An unset variable and an empty one both come back as the empty string, so callers test only for
// empty.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Connects to a Unix socket; an abstract name starts with '@'.
bool Accepts(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  // The kernel takes an abstract name by its length, so a trailing NUL would become part of it;
  // only a file path counts its terminator. "/tmp/.X11-unix/X0" (17 characters and the NUL) and
  // its '@' form (18 characters) thus both count 18 bytes.
  if (path[0] == '@') {
    address.sun_path[0] = '\0';
  } else {
    length += 1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return connected;
}

bool XDisplayReachable(AnsiString& reason) {
  const std::string display = Environment("DISPLAY");
  if (display.empty()) {
    reason = "no display: DISPLAY is not set";
    return false;
  }
  const std::size_t colon = display.rfind(':');
  const std::string host = colon == std::string::npos ? "" : display.substr(0, colon);
  if (colon == std::string::npos || (!host.empty() && host != "unix")) return true;  // remote
  // For ":10.1" the colon is at 0 and the dot at 3, which leaves 2 characters, "10". Without a dot
  // the count is huge and substr stops at the end of the string.
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  const std::string socket = "/tmp/.X11-unix/X" + number;
  // X servers listen on the named socket and on the abstract one of that name.
  if (Accepts(socket) || Accepts("@" + socket)) return true;
  reason = "cannot open display " + display + ": no X server answers on " + socket;
  return false;
}

bool QtHasWayland() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !platforms.entryList(QStringList{"libqwayland*"}, QDir::Files).isEmpty();
}

bool WaylandReachable(AnsiString& reason) {
  std::string socket = Environment("WAYLAND_DISPLAY");
  if (socket.empty()) socket = "wayland-0";
  if (socket[0] != '/') socket = Environment("XDG_RUNTIME_DIR") + "/" + socket;
  struct stat st {};
  if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  reason = "cannot open the Wayland display: no socket " + socket;
  return false;
}

}  // namespace

bool DisplayAvailable(AnsiString& Reason) {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  if (!platform.empty()) {
    // Parameters and later entries are cut off: "wayland;xcb" is judged as "wayland".
    const std::string first = platform.substr(0, platform.find_first_of(":;"));
    if (first == "xcb") return XDisplayReachable(Reason);
    if (first.rfind("wayland", 0) == 0) return WaylandReachable(Reason);
    return true;  // offscreen, minimal, vnc, eglfs ...: no display needed
  }
  if (!Environment("WAYLAND_DISPLAY").empty() && QtHasWayland()) return WaylandReachable(Reason);
  const bool x = XDisplayReachable(Reason);
  if (!x && Environment("DISPLAY").empty()) {
    Reason = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  return x;
}
