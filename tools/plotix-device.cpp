// plotix-device: stands in for the plotting instrument on a serial line.
//
// It opens a pseudo-terminal, links its slave side as COMn in the prefix
// (<prefix>/dosdevices/comN), waits until a program opens that port, and then
// plays a plot file into it as the instrument would send it: paced at the bit
// rate (a start bit, the data bits, the parity bit if any and the stop bits
// per byte: 10 bit times for 8N1), with an optional start delay, silent
// pauses at chosen offsets and trailing bytes. Of the line's settings a
// pseudo-terminal can honour the pacing, 7 data bits (the eighth bit of each
// byte is not sent) and XON/XOFF from the reader; it has no parity, no
// modem lines and no RTS/CTS or DTR/DSR handshake.
// With --await-answers it asks as such an instrument asks a plotter: after
// each output instruction of standard HP-GL in the played bytes (OA, OC, OD,
// OE, OF, OH, OI, OO, OP, OS, OW, found by the HP-GL library's reader) it
// stops sending until an answer ended by a carriage return comes back, or
// until --answer-timeout, which it reports; then it goes on. The answers go
// to standard error and, with --answers, to a file.
// With --adapter prologix it plays a GPIB adapter of the Prologix command
// set with the instrument behind it: lines that start with "++" are the
// adapter's commands (it answers ++ver and ++addr), and the instrument stays
// silent until the adapter is a device at the instrument's plotter address
// (--gpib-address, 5 by default) or in listen-only mode; other bytes are bus
// data, unescaped as the adapter does (ESC before CR, LF, ESC or '+'; an
// unescaped CR or LF ends a message), which the answers are read from. The
// adapter's state outlives a closed port, as a powered adapter's does.
// It keeps the line up until the reader closes the port, because a pty that
// hangs up throws away what the reader has not read yet. When it ends, also on
// SIGINT, SIGTERM or SIGHUP, the previous comN link is put back (or removed if
// there was none).
//
// Exit status: 0 when the whole file was played, 1 on an error, 2 on a usage
// error, 3 when the reader closed the port before the file was played out,
// 4 when nobody opened the port within --open-timeout, 5 when an answer did
// not come within --answer-timeout, 128+N on signal N.
#include "hpgl/standard_answers.h"
#include "hpgl/standard_reader.h"
#include "platform/vcl/command_line.h"
#include "platform/win32/prefix.h"
#include "plotix_version.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitPlayed = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitReaderLeft = 3;
constexpr int kExitNobodyOpened = 4;
constexpr int kExitNoAnswer = 5;

constexpr const char* kDescription =
    "Plays FILE (or standard input for -) into a pseudo-terminal that stands for\n"
    "serial port COMn, as the plotting instrument would send it.";

constexpr const char* kEpilogue =
    R"(The pseudo-terminal's path is printed on standard output as one line once the
link exists. The link is <prefix>/dosdevices/comN, where the prefix is
PLOTIX_PREFIX or ~/.plotix.

Exit status: 0 when the whole file was played, 1 on an error, 2 on a usage
error, 3 when the reader closed the port before the file was played out, 4
when nobody opened the port within --open-timeout, 5 when an answer did not
come within --answer-timeout (the rest was played all the same), 128+N on
signal N.

With --await-answers, an output instruction ends where its `;` ends it, or
where the next instruction begins; sending stops there until the answer.
Each answer is logged as the instruction, a blank and the answer without its
carriage return ("-" when none came), e.g. "OP 603,521,10603,7721".
)";

// The options: name, value name (none for a flag), description.
struct OptionText {
  const char* name;
  const char* valueName;
  const char* description;
};
constexpr OptionText kOptions[] = {
    {"port", "PORT", "COM port to link: its number N or COMn (default 1)"},
    {"no-link", "", "make no link; only print the pseudo-terminal's path"},
    {"baud", "RATE", "bit rate (default 38400)"},
    {"data-bits", "N", "7 or 8 (default 8); with 7 the eighth bit of each byte is not sent"},
    {"parity", "P", "none, odd or even (default none): one more bit time per byte, as on the line"},
    {"stop-bits", "N", "1, 1.5 or 2 (default 1)"},
    {"flow", "F",
     "none or xonxoff (default none): with xonxoff, XOFF from the reader stops the sending until "
     "XON"},
    {"start-delay", "MS", "wait MS after the port was opened before the first byte (default 1000)"},
    {"wait-open", "",
     "wait for a program to open the port before the start delay counts (the default)"},
    {"no-wait-open", "", "start the delay at once"},
    {"open-timeout", "MS", "give up when nobody opens the port within MS (default: wait for ever)"},
    {"pause", "OFFSET:MS",
     "stay silent for MS before the byte at OFFSET (counted from 0 over the file and the trailer); "
     "repeatable"},
    {"trailer", "TEXT", "bytes sent after the file; \\r \\n \\t \\\\ and \\xHH escapes"},
    {"trailer-file", "PATH", "bytes sent after the file, read from PATH"},
    {"linger", "MS",
     "after playing, wait at most MS for the reader to close the port (default: until it closes)"},
    {"loop", "", "play again each time the port is opened anew"},
    {"await-answers", "",
     "after each output instruction (OA OC OD OE OF OH OI OO OP OS OW) stop sending until an "
     "answer ended by a carriage return comes back"},
    {"answer-timeout", "MS",
     "wait at most MS for each answer, then report it and go on (default 5000)"},
    {"answers", "PATH", "also write each instruction and its answer to PATH, one line each"},
    {"adapter", "ADAPTER",
     "none or prologix (default none): with prologix, play a Prologix-compatible GPIB adapter "
     "with the instrument behind it"},
    {"gpib-address", "N",
     "with --adapter prologix, the instrument's plotter address, 0 to 30 (default 5): it plots "
     "once the adapter is a device at that address or listens only"},
    {"quiet", "", "no progress messages on standard error"},
};

struct Pause {
  std::size_t offset = 0;
  long long ms = 0;
};

struct Options {
  int port = 1;
  bool link = true;
  long long baud = 38400;
  int dataBits = 8;
  bool parity = false;
  int stopHalfBits = 2;  // 1.5 stop bits are 3 half bits
  bool xonXoff = false;
  long long startDelayMs = 1000;
  bool waitOpen = true;
  long long openTimeoutMs = -1;  // -1: for ever
  std::vector<Pause> pauses;
  std::string trailer;
  long long lingerMs = -1;  // -1: until the reader closes
  bool loop = false;
  bool quiet = false;
  bool awaitAnswers = false;
  long long answerTimeoutMs = 5000;
  std::string answersPath;
  bool adapter = false;
  int gpibAddress = 5;
  std::string input;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- signals --

volatile sig_atomic_t gSignal = 0;
sigset_t gWaitMask;  // the mask while waiting: our signals let through

void OnSignal(int signo) { gSignal = signo; }

// The signals are blocked except inside ppoll, so a signal can only arrive
// while we wait and is never lost between a check and the wait.
void InstallSignalHandlers() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    sigaddset(&blocked, s);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
  sigprocmask(SIG_BLOCK, &blocked, &gWaitMask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&gWaitMask, s);
}

// ------------------------------------------------------------------ time --

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Waits for events on fd (or only for time when fd < 0) until the deadline
// (-1: no deadline). Returns the revents, 0 on time-out; a signal sets gSignal.
short WaitFor(int fd, short events, int64_t deadlineNs) {
  pollfd p{fd, events, 0};
  timespec rel{};
  timespec* timeout = nullptr;
  if (deadlineNs >= 0) {
    const int64_t left = std::max<int64_t>(0, deadlineNs - NowNs());
    rel.tv_sec = static_cast<time_t>(left / 1'000'000'000);
    rel.tv_nsec = static_cast<long>(left % 1'000'000'000);
    timeout = &rel;
  }
  const int n = ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, timeout, &gWaitMask);
  return n > 0 ? p.revents : 0;
}

// ------------------------------------------------------- pseudo-terminal --

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    const char* name = ptsname(master_);
    if (name == nullptr) throw std::runtime_error("cannot name the pseudo-terminal");
    slavePath_ = name;
    // Raw on the master sets the slave's line: no CR/NL translation, no echo,
    // so every byte value passes as it is.
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    // Until the slave has been opened once, the master shows no hang-up, and
    // the wait for the reader needs the hang-up to see it arrive.
    FlushReaderSide();
  }
  ~PseudoTerminal() { close(master_); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }

  bool ReaderPresent() const { return (WaitFor(master_, 0, 0) & POLLHUP) == 0; }

  // Bytes left unread by a reader that has gone would greet the next one:
  // open the slave ourselves and drop them. Best effort: an exclusive open
  // that outlives its reader keeps us out, which only costs the flush.
  void FlushReaderSide() const {
    const int s = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (s < 0) return;
    tcflush(s, TCIFLUSH);
    close(s);
  }

  // Reads what the reader sent, so that it never blocks on a full queue.
  // Returns the last XON or XOFF among it (0 when none came); the other
  // bytes go to `received` when it is given (answers), else nowhere.
  char DrainInput(std::string* received = nullptr) const {
    char sink[256];
    char flow = 0;
    for (ssize_t n; (n = read(master_, sink, sizeof sink)) > 0;) {
      for (ssize_t i = 0; i < n; ++i) {
        if (sink[i] == kXon || sink[i] == kXoff) {
          flow = sink[i];
        } else if (received != nullptr) {
          *received += sink[i];
        }
      }
    }
    return flow;
  }
  static constexpr char kXon = 0x11;
  static constexpr char kXoff = 0x13;

 private:
  int master_ = -1;
  std::string slavePath_;
};

// -------------------------------------------------------------- the link --

// Points comN at the slave for the lifetime of the object and then puts back
// what was there before.
class ComLink {
 public:
  ComLink(std::string linkPath, const std::string& target) : path_(std::move(linkPath)), target_(target) {
    const fs::path link(path_);
    std::error_code ec;
    const auto status = fs::symlink_status(link, ec);
    if (fs::is_symlink(status)) {
      previous_ = fs::read_symlink(link);
    } else if (fs::exists(status)) {
      throw std::runtime_error(path_ + " exists and is not a symbolic link; leaving it alone");
    }
    fs::create_directories(link.parent_path());
    ReplaceWith(target_);
  }
  ~ComLink() {
    try {
      std::error_code ec;
      if (fs::read_symlink(path_, ec) != fs::path(target_) || ec) {
        std::cerr << "plotix-device: " << path_ << " was changed by someone else; leaving it\n";
        return;
      }
      if (previous_) {
        ReplaceWith(previous_->string());
      } else {
        fs::remove(path_, ec);
      }
    } catch (const std::exception& e) {
      std::cerr << "plotix-device: cannot restore " << path_ << ": " << e.what() << "\n";
    }
  }
  ComLink(const ComLink&) = delete;
  ComLink& operator=(const ComLink&) = delete;

 private:
  // A new link under a temporary name renamed over the old one, so that the
  // port name never points nowhere in between.
  void ReplaceWith(const std::string& target) const {
    const fs::path temporary = path_ + ".plotix-device." + std::to_string(getpid());
    std::error_code ec;
    fs::remove(temporary, ec);
    fs::create_symlink(target, temporary);
    fs::rename(temporary, path_);
  }

  std::string path_;
  std::string target_;
  std::optional<fs::path> previous_;
};

// --------------------------------------------------------------- options --

long long ParseNumber(const std::string& text, const char* what, long long min) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < min)
    throw UsageError(std::string("bad ") + what + ": '" + text + "'");
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) throw UsageError("trailer ends in a lone backslash");
    switch (text[i]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) throw UsageError("\\x in the trailer needs two hex digits");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: throw UsageError(std::string("unknown escape \\") + text[i] + " in the trailer");
    }
  }
  return out;
}

std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFile(const std::string& path) {
  if (path == "-") return ReadAll(std::cin);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return ReadAll(in);
}

// "4" or "COM4": the port's number, 1 to 256.
int ParsePort(const std::string& text) {
  if (const int number = prefix::ComPortNumber(text); number > 0) return number;
  const int number = static_cast<int>(ParseNumber(text, "port number", 1));
  if (number > prefix::kHighestComPort) throw UsageError("port number above 256");
  return number;
}

// The options as given, in their order (the trailers add up in that order,
// the last of --wait-open and --no-wait-open holds).
Options ReadOptions(const TCommandLine& commandLine) {
  Options o;
  for (const TCommandLine::TGivenOption& given : commandLine.Given()) {
    const std::string& arg = given.Name;
    const std::string& v = given.Value;
    if (arg == "port") {
      o.port = ParsePort(v);
    } else if (arg == "no-link") {
      o.link = false;
    } else if (arg == "baud") {
      o.baud = ParseNumber(v, "bit rate", 1);
    } else if (arg == "data-bits") {
      if (v != "7" && v != "8") throw UsageError("data bits are 7 or 8, not '" + v + "'");
      o.dataBits = v[0] - '0';
    } else if (arg == "parity") {
      if (v != "none" && v != "odd" && v != "even") throw UsageError("parity is none, odd or even, not '" + v + "'");
      o.parity = v != "none";
    } else if (arg == "stop-bits") {
      if (v != "1" && v != "1.5" && v != "2") throw UsageError("stop bits are 1, 1.5 or 2, not '" + v + "'");
      o.stopHalfBits = v == "1" ? 2 : v == "1.5" ? 3 : 4;
    } else if (arg == "flow") {
      if (v == "rtscts" || v == "dtrdsr")
        throw UsageError("a pseudo-terminal has no modem lines for " + v + " flow control");
      if (v != "none" && v != "xonxoff") throw UsageError("flow control is none or xonxoff here, not '" + v + "'");
      o.xonXoff = v == "xonxoff";
    } else if (arg == "start-delay") {
      o.startDelayMs = ParseNumber(v, "start delay", 0);
    } else if (arg == "wait-open") {
      o.waitOpen = true;
    } else if (arg == "no-wait-open") {
      o.waitOpen = false;
    } else if (arg == "open-timeout") {
      o.openTimeoutMs = ParseNumber(v, "open time-out", 0);
    } else if (arg == "pause") {
      const auto colon = v.find(':');
      if (colon == std::string::npos) throw UsageError("--pause wants OFFSET:MS, got '" + v + "'");
      o.pauses.push_back({static_cast<std::size_t>(ParseNumber(v.substr(0, colon), "pause offset", 0)),
                          ParseNumber(v.substr(colon + 1), "pause length", 0)});
    } else if (arg == "trailer") {
      o.trailer += Unescape(v);
    } else if (arg == "trailer-file") {
      o.trailer += ReadFile(v);
    } else if (arg == "linger") {
      o.lingerMs = ParseNumber(v, "linger time", 0);
    } else if (arg == "loop") {
      o.loop = true;
    } else if (arg == "quiet") {
      o.quiet = true;
    } else if (arg == "await-answers") {
      o.awaitAnswers = true;
    } else if (arg == "answer-timeout") {
      o.answerTimeoutMs = ParseNumber(v, "answer time-out", 0);
    } else if (arg == "answers") {
      o.answersPath = v;
    } else if (arg == "adapter") {
      if (v != "none" && v != "prologix")
        throw UsageError("the adapter is none or prologix, not '" + v + "'");
      o.adapter = v == "prologix";
    } else if (arg == "gpib-address") {
      const long long address = ParseNumber(v, "GPIB address", 0);
      if (address > 30) throw UsageError("a GPIB address is 0 to 30, not '" + v + "'");
      o.gpibAddress = static_cast<int>(address);
    }
  }
  const std::vector<std::string> inputs = commandLine.Arguments();
  if (inputs.empty()) throw UsageError("no input file (use - for standard input)");
  if (inputs.size() > 1) throw UsageError("more than one input file");
  o.input = inputs.front();
  if (!o.answersPath.empty() && !o.awaitAnswers)
    throw UsageError("--answers needs --await-answers");
  return o;
}

// ---------------------------------------------------------- GPIB adapter --

// A Prologix-compatible adapter between the line and the instrument: takes
// the computer's bytes, answers its queries, and tells when the instrument
// may plot.
class GpibAdapter {
 public:
  GpibAdapter(int instrumentAddress, std::function<void(const std::string&)> say)
      : instrumentAddress_(instrumentAddress), say_(std::move(say)) {}

  // Bytes from the computer. The adapter's replies go to `replies`, the
  // messages for the bus, unescaped, to `busData`.
  void Take(const std::string& bytes, std::string& replies, std::string& busData) {
    for (const char c : bytes) {
      if (inCommand_) {
        if (c == '\r' || c == '\n') {
          Execute(command_, replies);
          command_.clear();
          inCommand_ = false;
          lineStart_ = true;
        } else {
          command_ += c;
        }
        continue;
      }
      if (escaped_) {
        message_ += c;
        escaped_ = false;
        lineStart_ = false;
        continue;
      }
      if (lineStart_ && c == '+') {
        if (plusPending_) {
          plusPending_ = false;
          inCommand_ = true;
        } else {
          plusPending_ = true;
        }
        continue;
      }
      if (plusPending_) {  // one '+' at a line's start was data
        message_ += '+';
        plusPending_ = false;
      }
      lineStart_ = false;
      if (c == kEscape) {
        escaped_ = true;
      } else if (c == '\r' || c == '\n') {
        busData += message_;
        message_.clear();
        lineStart_ = true;
      } else {
        message_ += c;
      }
    }
  }

  // The instrument may send: the adapter is a device that listens to it.
  bool Listening() const { return mode_ == 0 && (listenOnly_ || address_ == instrumentAddress_); }
  std::string State() const {
    return "mode " + std::to_string(mode_) + ", address " + std::to_string(address_) +
           (listenOnly_ ? ", listen-only" : "");
  }

 private:
  static constexpr char kEscape = 0x1B;

  void Execute(const std::string& line, std::string& replies) {
    std::string name = line;
    std::string argument;
    if (const auto blank = line.find(' '); blank != std::string::npos) {
      name = line.substr(0, blank);
      argument = line.substr(line.find_first_not_of(' ', blank) == std::string::npos
                                 ? line.size()
                                 : line.find_first_not_of(' ', blank));
    }
    say_("adapter got ++" + line);
    const auto number = [&](int min, int max, int& field) {
      if (argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos) return;
      const int value = std::stoi(argument.substr(0, 3));
      if (value >= min && value <= max) field = value;
    };
    if (name == "ver") {
      replies += std::string("plotix-device Prologix-compatible GPIB adapter version ") +
                 PlotixVersion + "\r\n";
    } else if (name == "addr") {
      if (argument.empty()) {
        replies += std::to_string(address_) + "\r\n";
      } else {
        number(0, 30, address_);
      }
    } else if (name == "mode") {
      number(0, 1, mode_);
    } else if (name == "lon") {
      int on = listenOnly_ ? 1 : 0;
      number(0, 1, on);
      listenOnly_ = on == 1;
    } else if (name == "savecfg" && argument == "1") {
      say_("adapter warning: ++savecfg 1 writes the EEPROM at each change");
    } else if (name == "rst") {
      say_("adapter warning: ++rst restarts the adapter");
    }
  }

  const int instrumentAddress_;
  std::function<void(const std::string&)> say_;
  int mode_ = 1;  // an adapter starts as the controller
  int address_ = 0;
  bool listenOnly_ = false;
  bool lineStart_ = true, plusPending_ = false, inCommand_ = false, escaped_ = false;
  std::string command_, message_;
};

// Reads what the reader sent: through the adapter when there is one (its
// replies written back at once), else as it is. Bus data or plain bytes go
// to `received` when it is given. Returns the last XON or XOFF.
char TakeInput(const PseudoTerminal& pty, GpibAdapter* adapter, std::string* received) {
  if (adapter == nullptr) return pty.DrainInput(received);
  std::string raw, replies, busData;
  const char flow = pty.DrainInput(&raw);
  adapter->Take(raw, replies, busData);
  if (!replies.empty() && write(pty.master(), replies.data(), replies.size()) < 0) {
    // A reader that has gone gets no reply; the hang-up ends the play.
  }
  if (received != nullptr) *received += busData;
  return flow;
}

// --------------------------------------------------------------- playing --

// When each byte is due, in ns after the start: the end of its 10 bit times,
// plus every pause at or before its offset. Computed from the start each
// time, so that late wake-ups never add up to drift.
class Schedule {
 public:
  // halfBitsPerByte: twice the bit times of one byte's frame.
  Schedule(long long baud, int halfBitsPerByte, std::vector<Pause> pauses)
      : baud_(baud), halfBitsPerByte_(halfBitsPerByte) {
    std::sort(pauses.begin(), pauses.end(), [](const Pause& a, const Pause& b) { return a.offset < b.offset; });
    int64_t sum = 0;
    for (const Pause& p : pauses) {
      sum += p.ms * 1'000'000;
      offsets_.push_back(p.offset);
      pausedBefore_.push_back(sum);
    }
  }
  int64_t DueNs(std::size_t index) const {
    const uint64_t bits = (uint64_t{index} + 1) * static_cast<uint64_t>(halfBitsPerByte_);
    const uint64_t baud = static_cast<uint64_t>(baud_) * 2;  // half bits per second
    const int64_t wire = static_cast<int64_t>((bits / baud) * 1'000'000'000 + (bits % baud) * 1'000'000'000 / baud);
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), index);
    const int64_t paused = after == offsets_.begin() ? 0 : pausedBefore_[after - offsets_.begin() - 1];
    return wire + paused;
  }

 private:
  long long baud_;
  int halfBitsPerByte_;
  std::vector<std::size_t> offsets_;
  std::vector<int64_t> pausedBefore_;
};

// ------------------------------------------------------------- queries --

// An output instruction in the played bytes: sending stops before `end`.
struct Query {
  std::string name;
  std::size_t end = 0;
};

// The output instructions as a plotter reads them: where each ends, at its
// `;` or where the next instruction begins (the byte that ended it).
std::vector<Query> FindQueries(const std::string& stream) {
  std::vector<Query> queries;
  std::size_t at = 0;
  bool atEnd = false;
  hpgl::standard::Reader reader([&](const hpgl::standard::Command& c) {
    if (!hpgl::standard::IsAnsweredQuery(c)) return;
    const std::size_t end = atEnd ? stream.size() : stream[at] == ';' ? at + 1 : at;
    queries.push_back({c.name, end});
  });
  for (; at < stream.size(); ++at)
    reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()) + at, 1));
  atEnd = true;
  reader.Finish();
  return queries;
}

// The answers the reader gave, in the order asked.
struct Answers {
  std::vector<std::pair<std::string, std::optional<std::string>>> got;
  int missing = 0;
};

enum class PlayEnd { kAll, kReaderLeft, kSignal };

// How the answers are awaited: the queries in the stream, the time each may
// take, and what came.
struct Asking {
  const std::vector<Query>* queries = nullptr;  // null: nothing is awaited
  long long timeoutMs = 0;
  Answers* answers = nullptr;
  std::function<void(const std::string&)> say;
  GpibAdapter* adapter = nullptr;  // the adapter the bytes pass through; null: none
};

// Waits for the answer to a query: the bytes up to a carriage return. Bytes
// that came before it (the end of an earlier answer) are in `received`.
PlayEnd AwaitAnswer(const PseudoTerminal& pty, const Query& query, const Asking& asking,
                    std::string& received) {
  const int64_t deadline = NowNs() + asking.timeoutMs * 1'000'000;
  for (;;) {
    if (const auto cr = received.find('\r'); cr != std::string::npos) {
      const std::string answer = received.substr(0, cr);
      received.erase(0, cr + 1);
      asking.say(query.name + " answered " + answer);
      asking.answers->got.emplace_back(query.name, answer);
      return PlayEnd::kAll;
    }
    if (NowNs() >= deadline) {
      asking.say("no answer to " + query.name + " at byte " + std::to_string(query.end) +
                 " within " + std::to_string(asking.timeoutMs) + " ms");
      asking.answers->got.emplace_back(query.name, std::nullopt);
      ++asking.answers->missing;
      received.clear();
      return PlayEnd::kAll;
    }
    const short ev = WaitFor(pty.master(), POLLIN, deadline);
    if (gSignal) return PlayEnd::kSignal;
    // An answer that came just before the reader closed still counts.
    if (ev & POLLIN) {
      const std::size_t before = received.size();
      TakeInput(pty, asking.adapter, &received);
      if (received.size() > before) continue;
    }
    if (ev & POLLHUP) return PlayEnd::kReaderLeft;
  }
}

// Writes the stream on schedule; returns how it ended and the bytes written.
// With XON/XOFF the time stopped by XOFF moves the rest of the schedule on;
// so does the time spent waiting for answers.
PlayEnd Play(const PseudoTerminal& pty, const std::string& stream, const Schedule& schedule,
             bool xonXoff, const Asking& asking, std::size_t& written) {
  int64_t start = NowNs();
  int64_t stoppedAt = -1;  // when XOFF came; -1 while sending
  written = 0;
  std::size_t nextQuery = 0;
  std::string received;
  while (written < stream.size()) {
    if (asking.queries != nullptr && nextQuery < asking.queries->size() &&
        written == (*asking.queries)[nextQuery].end) {
      const int64_t waitBegan = NowNs();
      const PlayEnd end = AwaitAnswer(pty, (*asking.queries)[nextQuery++], asking, received);
      if (end != PlayEnd::kAll) return end;
      start += NowNs() - waitBegan;
      continue;
    }
    const std::size_t limit = asking.queries != nullptr && nextQuery < asking.queries->size()
                                  ? (*asking.queries)[nextQuery].end
                                  : stream.size();
    std::size_t due = written;
    const int64_t now = NowNs();
    while (stoppedAt < 0 && due < limit && start + schedule.DueNs(due) <= now) ++due;
    if (due == written) {
      const short ev = WaitFor(pty.master(), POLLIN, stoppedAt < 0 ? start + schedule.DueNs(written) : -1);
      if (gSignal) return PlayEnd::kSignal;
      if (ev & POLLHUP) return PlayEnd::kReaderLeft;
      if (ev & POLLIN) {
        const char flow =
            TakeInput(pty, asking.adapter, asking.queries != nullptr ? &received : nullptr);
        if (xonXoff && flow == PseudoTerminal::kXoff && stoppedAt < 0) {
          stoppedAt = NowNs();
        } else if (xonXoff && flow == PseudoTerminal::kXon && stoppedAt >= 0) {
          start += NowNs() - stoppedAt;
          stoppedAt = -1;
        }
      }
      continue;
    }
    const ssize_t n = write(pty.master(), stream.data() + written, due - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return PlayEnd::kReaderLeft;
    } else {
      // The reader's queue is full: wait until it takes some.
      const short ev = WaitFor(pty.master(), POLLOUT, -1);
      if (gSignal) return PlayEnd::kSignal;
      if (ev & POLLHUP) return PlayEnd::kReaderLeft;
    }
  }
  // A query that ends the stream is awaited too.
  if (asking.queries != nullptr && nextQuery < asking.queries->size())
    return AwaitAnswer(pty, (*asking.queries)[nextQuery], asking, received);
  return PlayEnd::kAll;
}

// Polls for the slave being opened: the hang-up on the master clears.
bool WaitForReader(const PseudoTerminal& pty, int64_t deadlineNs) {
  constexpr int64_t kPollStepNs = 5'000'000;
  while (!pty.ReaderPresent()) {
    int64_t next = NowNs() + kPollStepNs;
    if (deadlineNs >= 0) {
      if (NowNs() >= deadlineNs) return false;
      next = std::min(next, deadlineNs);
    }
    WaitFor(-1, 0, next);
    if (gSignal) return false;
  }
  return true;
}

// After the last byte the line stays up until the reader lets go of it.
void WaitForReaderToLeave(const PseudoTerminal& pty, GpibAdapter* adapter, int64_t deadlineNs) {
  while (!gSignal && (deadlineNs < 0 || NowNs() < deadlineNs)) {
    const short ev = WaitFor(pty.master(), POLLIN, deadlineNs);
    if (ev & POLLHUP) return;
    if (ev & POLLIN) TakeInput(pty, adapter, nullptr);
  }
}

// The instrument plots only once the adapter listens to it: until then the
// adapter's commands are taken and answered. False when the reader left.
bool WaitForAdapterToListen(const PseudoTerminal& pty, GpibAdapter& adapter) {
  while (!gSignal && !adapter.Listening()) {
    const short ev = WaitFor(pty.master(), POLLIN, -1);
    if (ev & POLLIN) {
      TakeInput(pty, &adapter, nullptr);
      continue;
    }
    if (ev & POLLHUP) return false;
  }
  return !gSignal;
}

int Run(const Options& o) {
  const std::string file = ReadFile(o.input);
  std::string stream = file + o.trailer;
  // Seven data bits: the eighth never reaches the line.
  if (o.dataBits == 7)
    for (char& c : stream) c = static_cast<char>(c & 0x7F);
  for (const Pause& p : o.pauses)
    if (p.offset >= stream.size())
      throw UsageError("pause offset " + std::to_string(p.offset) + " is beyond the " +
                       std::to_string(stream.size()) + " bytes to play");
  const int halfBitsPerByte = 2 * (1 + o.dataBits + (o.parity ? 1 : 0)) + o.stopHalfBits;
  const Schedule schedule(o.baud, halfBitsPerByte, o.pauses);
  auto say = [&](const std::string& text) {
    if (!o.quiet) std::cerr << "plotix-device: " << text << "\n";
  };
  std::vector<Query> queries;
  if (o.awaitAnswers) queries = FindQueries(stream);
  std::optional<std::ofstream> answersLog;
  if (!o.answersPath.empty()) {
    answersLog.emplace(o.answersPath, std::ios::trunc);
    if (!*answersLog) throw std::runtime_error("cannot write " + o.answersPath);
  }

  std::optional<GpibAdapter> adapter;
  if (o.adapter) adapter.emplace(o.gpibAddress, say);
  PseudoTerminal pty;
  std::optional<ComLink> link;
  const std::string portName = "COM" + std::to_string(o.port);
  if (o.link) {
    link.emplace(prefix::ComLinkPath(o.port), pty.slavePath());
    say(portName + " is " + prefix::ComLinkPath(o.port) + " -> " + pty.slavePath());
  }
  std::cout << pty.slavePath() << std::endl;

  const int64_t openDeadline = o.openTimeoutMs >= 0 ? NowNs() + o.openTimeoutMs * 1'000'000 : -1;
  for (;;) {
    if (o.waitOpen) {
      say("waiting for a program to open " + portName);
      if (!WaitForReader(pty, openDeadline)) {
        if (gSignal) return 128 + gSignal;
        say("nobody opened " + portName);
        return kExitNobodyOpened;
      }
    }
    if (adapter) {
      say("the instrument at GPIB address " + std::to_string(o.gpibAddress) +
          " waits for the adapter to listen (" + adapter->State() + ")");
      if (!WaitForAdapterToListen(pty, *adapter)) {
        if (gSignal) return 128 + gSignal;
        say("port closed before the adapter listened (" + adapter->State() + ")");
        pty.FlushReaderSide();
        if (o.loop && o.waitOpen) continue;
        return kExitReaderLeft;
      }
      say("the adapter listens (" + adapter->State() + ")");
    }
    // The start delay counts in the adapter's commands too.
    {
      const int64_t delayEnd = NowNs() + o.startDelayMs * 1'000'000;
      while (!gSignal && NowNs() < delayEnd) {
        const short ev = WaitFor(adapter ? pty.master() : -1, POLLIN, delayEnd);
        if (adapter && (ev & POLLIN)) TakeInput(pty, &*adapter, nullptr);
        if (ev & POLLHUP) WaitFor(-1, 0, delayEnd);
      }
    }
    if (gSignal) return 128 + gSignal;
    say("playing " + std::to_string(stream.size()) + " bytes at " + std::to_string(o.baud) + " bit/s");
    std::size_t written = 0;
    Answers answers;
    Asking asking;
    if (o.awaitAnswers) {
      say("awaiting answers to " + std::to_string(queries.size()) + " output instructions");
      asking = {&queries, o.answerTimeoutMs, &answers, say};
    }
    asking.adapter = adapter ? &*adapter : nullptr;
    const PlayEnd end = Play(pty, stream, schedule, o.xonXoff, asking, written);
    if (answersLog) {
      for (const auto& [name, answer] : answers.got)
        *answersLog << name << ' ' << answer.value_or("-") << '\n';
      answersLog->flush();
    }
    if (end == PlayEnd::kSignal) return 128 + gSignal;
    if (end == PlayEnd::kAll) {
      WaitForReaderToLeave(pty, asking.adapter,
                           o.lingerMs >= 0 ? NowNs() + o.lingerMs * 1'000'000 : -1);
      if (gSignal) return 128 + gSignal;
    }
    say(std::to_string(written) + " of " + std::to_string(stream.size()) + " bytes played; port closed");
    pty.FlushReaderSide();
    if (!o.loop) {
      if (written < file.size()) return kExitReaderLeft;
      return answers.missing > 0 ? kExitNoAnswer : kExitPlayed;
    }
    if (!o.waitOpen) return kExitPlayed;  // without the wait a loop would never rest
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallSignalHandlers();
  TCommandLine commandLine("plotix-device", PlotixVersion, kDescription);
  for (const OptionText& option : kOptions)
    commandLine.AddOption(option.name, option.description, option.valueName);
  commandLine.AcceptLineBreaks("trailer-file");
  commandLine.AddArgument("FILE", "the plot file to play; - for standard input", "FILE|-");
  commandLine.SetEpilogue(kEpilogue);
  const TCommandLine::TOutcome outcome = commandLine.Parse(argc, argv);
  if (outcome == TCommandLine::TOutcome::Help) return commandLine.Answer(outcome);
  if (outcome == TCommandLine::TOutcome::Version) return commandLine.Answer(outcome);
  try {
    if (outcome == TCommandLine::TOutcome::Error) throw UsageError(commandLine.Error());
    return Run(ReadOptions(commandLine));
  } catch (const UsageError& e) {
    std::cerr << "plotix-device: " << e.what() << "\nTry 'plotix-device --help' for more information.\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "plotix-device: " << e.what() << "\n";
    return kExitError;
  }
}
