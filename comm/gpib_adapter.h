// A GPIB (IEEE-488, HP-IB) adapter on a serial port that speaks the Prologix
// command set (the Prologix GPIB-USB controller, the AR488): its setup as a
// plotter on the bus, and the framing of data the computer sends over it.
//
// The adapter takes a line that starts with "++" as a command for itself and
// everything else as data for the bus. It starts as the bus controller and
// passes nothing on; as a device (++mode 0) at an address (++addr N), or in
// listen-only mode (++lon 1), it passes on what the instrument sends,
// unchanged, like any serial line.
//
// Contract:
// - SetUpGpibAdapter runs on the component's thread, on an open port, before
//   anything is read from it. It drops what the port has queued, sends
//   "++savecfg 0" (no EEPROM writes) and "++ver", and waits at most `wait`
//   for the adapter's one line, without processing messages; then it drops
//   what came after that line and sends the mode, the address and the bus
//   terminator. Nothing of the adapter's answer is left to be read. It never
//   sends ++savecfg 1 or ++rst.
// - GpibBusMessage turns one answer into the bytes that make the adapter
//   hold it as one bus message; the adapter keeps only its newest message,
//   so answers go one at a time, each when the instrument has asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class TCustomCommX;

struct TGpibSetup {
  int Address = 5;          // 0..30; the plotters' default
  bool ListenOnly = false;  // everything on the bus, for talk-only instruments
};

// What SetUpGpibAdapter found.
struct TGpibAdapterAnswer {
  bool Answered = false;    // a line came to "++ver" in time
  bool PortFailed = false;  // the port failed while it waited
  std::string Version;      // that line, without its line end
};

// How long the adapter may take to answer "++ver".
inline constexpr std::chrono::milliseconds kGpibVersionWait{2000};

// The commands before the adapter is known to be there.
std::string GpibGreeting();
// The commands that make the adapter a plotter on the bus: device mode at
// the address, or listen-only; no terminator appended to what the computer
// sends (its answers carry their own), EOI with their last byte.
std::string GpibDeviceCommands(const TGpibSetup& Setup);

// One answer as bus data: CR, LF, ESC and '+' each preceded by ESC, then an
// LF that ends the message. An empty answer is no message: empty.
std::string GpibBusMessage(std::string_view Answer);

// Collects the adapter's line, byte by byte: blank line ends before it are
// skipped, CR or LF ends it. At most kLongest bytes are kept.
class TGpibLineReader {
 public:
  static constexpr std::size_t kLongest = 256;
  // True once the byte ended a line that has text.
  bool Take(std::uint8_t Byte);
  bool Done() const { return done_; }
  const std::string& Line() const { return line_; }

 private:
  std::string line_;
  bool done_ = false;
};

TGpibAdapterAnswer SetUpGpibAdapter(TCustomCommX& Comm, const TGpibSetup& Setup,
                                    std::chrono::milliseconds Wait = kGpibVersionWait);
