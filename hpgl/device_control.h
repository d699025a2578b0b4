// What an HP 7475A on RS-232 makes of the bytes around the HP-GL: its
// device-control instructions (ESC . and a character, parameters separated by
// `;` and ended by `:`), the enquiry of its ENQ/ACK handshake, and the output
// mode in which it sends every answer. A listening window that answers for a
// plotter takes each received byte here as well as through the HP-GL reader.
//
// The plotter we answer as takes every byte at once: its buffer is always
// empty and always ready, so the answers are fixed by the settings alone.
//
// | instruction          | what it does here                                          |
// |----------------------|------------------------------------------------------------|
// | ESC.B                | answers the free buffer space: the buffer size             |
// | ESC.L                | answers the buffer size (1024, or what ESC.@ set)          |
// | ESC.O                | answers the extended status: 8, buffer empty and ready     |
// | ESC.E                | answers the extended error: 0, none                        |
// | ESC.@ size;config:   | sets the buffer size (2..1024; omitted: 1024); no answer   |
// | ESC.H / ESC.I b;e;a: | handshake: block size or Xoff threshold b, enquiry e,      |
// |                      | acknowledgement string a (up to 10 characters)             |
// | ESC.M d;t;e;o1;o2;i: | output mode: turnaround delay d, output trigger t, echo    |
// |                      | terminator e, output terminator o1 o2 (CR when omitted),   |
// |                      | output initiator i                                         |
// | ESC.N d;x:           | intercharacter delay d, Xoff string x (up to 10)           |
// | ESC.R                | the handshake and output mode back to their defaults       |
// | ESC.J                | drops output waiting for its trigger                       |
// | others               | (ESC.( ESC.) ESC.Y ESC.Z ESC.K): taken, nothing to do      |
//
// An omitted parameter (`;;`) or 0 takes the default. The enquiry character
// is answered at once with the acknowledgement string, as is, since there
// is always room for a block. Every other answer (these and the HP-GL
// output instructions') is framed in the output mode: the initiator, the
// answer, the terminator; with an output trigger set it waits until the
// trigger arrives. The Xoff threshold and string are kept, but an empty
// buffer never falls below the threshold, so no Xoff is ever due; the
// delays and the echo terminator are read and not waited for.
//
// The bytes of a device-control instruction are still HP-GL input for the
// reader, which passes over them; only the enquiry character and a trigger
// that releases output are the handshake's own (Take returns false).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hpgl {

class DeviceControl {
 public:
  static constexpr int kBufferSize = 1024;

  // Takes the next received byte; answers due now are appended to `out`,
  // one string each. False when the byte belongs to the handshake and is no
  // HP-GL input.
  bool Take(std::uint8_t byte, std::vector<std::string>& out);
  // An answer (without its terminator) to send in the output mode: appended
  // to `out` framed, or kept until the output trigger arrives.
  void Output(std::string_view answer, std::vector<std::string>& out);
  // Whether a device-control instruction has been taken since the last call.
  bool TakeInstructionSeen();

  int BufferSize() const { return bufferSize_; }
  int XoffThreshold() const { return xoffThreshold_; }
  const std::string& XoffString() const { return xoff_; }
  const std::string& Terminator() const { return terminator_; }

 private:
  enum class State { kData, kEscape, kLetter, kParameters };
  static constexpr std::size_t kMaxParameters = 12;

  void Execute(std::vector<std::string>& out);
  void ResetHandshake();
  // Parameter i, when given and not 0.
  std::optional<int> Parameter(std::size_t i) const;
  std::string Characters(std::size_t from, std::size_t count) const;

  State state_ = State::kData;
  char letter_ = 0;
  std::vector<std::optional<int>> parameters_;
  bool inNumber_ = false;
  bool negative_ = false;
  bool seen_ = false;

  int bufferSize_ = kBufferSize;
  int xoffThreshold_ = 0;
  int enquiry_ = 0;  // 0: none
  std::string acknowledgement_;
  std::string xoff_;
  int trigger_ = 0;  // 0: none
  std::string terminator_ = "\r";
  std::string initiator_;
  std::vector<std::string> held_;
};

}  // namespace hpgl
