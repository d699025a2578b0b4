#include "comm/gpib_adapter.h"

#include <thread>

#include "comm/commx.h"

namespace {

constexpr char kEscape = 0x1B;

// How often the port is looked at while the adapter's line is awaited.
constexpr std::chrono::milliseconds kLookStep{5};
// After a line ended by CR, the LF that adapters send after it.
constexpr std::chrono::milliseconds kLineFeedWait{100};

bool Send(TCustomCommX& comm, const std::string& bytes) {
  return comm.Write(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

std::string GpibGreeting() { return "++savecfg 0\n++ver\n"; }

std::string GpibDeviceCommands(const TGpibSetup& Setup) {
  std::string commands = "++mode 0\n";
  if (Setup.ListenOnly) {
    commands += "++lon 1\n";
  } else {
    commands += "++lon 0\n++addr " + std::to_string(Setup.Address) + "\n";
  }
  // Answers end with the plotter's own terminator, escaped inside the data;
  // the adapter adds nothing and marks the last byte with EOI.
  return commands + "++eos 3\n++eoi 1\n";
}

std::string GpibBusMessage(std::string_view Answer) {
  if (Answer.empty()) return {};
  std::string message;
  message.reserve(Answer.size() * 2 + 1);
  for (const char c : Answer) {
    if (c == '\r' || c == '\n' || c == kEscape || c == '+') message += kEscape;
    message += c;
  }
  return message + '\n';
}

bool TGpibLineReader::Take(std::uint8_t Byte) {
  if (done_) return false;
  if (Byte == '\r' || Byte == '\n') {
    done_ = !line_.empty();
    return done_;
  }
  if (line_.size() < kLongest) line_ += static_cast<char>(Byte);
  return false;
}

TGpibAdapterAnswer SetUpGpibAdapter(TCustomCommX& Comm, const TGpibSetup& Setup,
                                    std::chrono::milliseconds Wait) {
  using Clock = std::chrono::steady_clock;
  TGpibAdapterAnswer answer;
  Comm.PurgeReceive();  // whatever was on the line before is nobody's plot
  if (!Send(Comm, GpibGreeting())) {
    answer.PortFailed = true;
    return answer;
  }
  TGpibLineReader reader;
  bool endedByReturn = false;
  const Clock::time_point deadline = Clock::now() + Wait;
  std::uint8_t buffer[64];
  while (!reader.Done()) {
    const int count = Comm.ReadQueued(buffer, sizeof buffer);
    if (count < 0) {
      answer.PortFailed = true;
      return answer;
    }
    for (int i = 0; i < count && !reader.Done(); ++i) {
      if (reader.Take(buffer[i])) endedByReturn = buffer[i] == '\r' && i + 1 == count;
    }
    if (reader.Done()) break;
    if (Clock::now() >= deadline) return answer;
    std::this_thread::sleep_for(kLookStep);
  }
  // The LF of a CR LF that arrives apart must not become a plot's first byte.
  if (endedByReturn) {
    const Clock::time_point lineFeedDeadline = Clock::now() + kLineFeedWait;
    while (Clock::now() < lineFeedDeadline && Comm.InQueCount() == 0)
      std::this_thread::sleep_for(kLookStep);
  }
  Comm.PurgeReceive();
  answer.Answered = true;
  answer.Version = reader.Line();
  if (!Send(Comm, GpibDeviceCommands(Setup))) answer.PortFailed = true;
  return answer;
}
