// The line settings of the capture: which port, the line's format, and the
// capture's two waits. Kept in one INI file in the prefix and read at each
// capture; a run of the program may override single settings from its
// command line without changing the file.
//
// Every default is the value the capture has always used: COM1, 38400 bit/s,
// 8 data bits, no parity, 1 stop bit, no flow control, 33 s for the first
// byte and 3 s of silence that end a plot.
//
// The file (plotix-disp.ini in the prefix):
//   [Line]
//   Port=COM1            COMn, or a device path such as /dev/ttyUSB0
//   BitRate=38400
//   DataBits=8           7 or 8
//   Parity=None          None, Odd, Even
//   StopBits=1           1, 1.5, 2
//   FlowControl=None     RtsCts, DtrDsr, XonXoff, HalfHigh, HalfLow, None
//   FirstByteWait=33000  ms
//   Silence=3000         ms
//   [Capture]
//   ShowAfterCapture=false  true: a capture that stored bytes is displayed
//   [Display]
//   Fit=false            true: the whole picture, scaled into the window
// Keys and values are matched without regard to letter case; unknown keys and
// sections are left alone (a later version's file still reads). A key given
// twice, a line that is no "key=value" or a value out of its range makes the
// file damaged: LoadLineSettings then reports where and what, and the whole
// file is set aside for the defaults, never half of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comm/commx.h"
#include "platform/vcl/sysutils.h"

struct TLineSettings {
  AnsiString Port = "COM1";
  int BitRate = 38400;
  int CharSize = 8;
  TCommParityBits Parity = cpbNone;
  TCommStopBits StopBits = csb1;
  TCommFlowCtrls FlowCtrl = cfcNone;
  int FirstByteWaitMs = 33000;
  int SilenceMs = 3000;
  bool ShowAfterCapture = false;
  bool Fit = false;

  bool operator==(const TLineSettings&) const = default;
};

// The usual bit rates, offered in the dialog; any other positive rate may
// be typed.
inline constexpr int UsualBitRates[] = {300,   600,   1200,  2400,   4800,   9600,   19200,
                                        38400, 57600, 115200, 230400, 460800, 921600};

// Limits of the values a file, the dialog or the command line may set.
inline constexpr int MaxBitRate = 4000000;
inline constexpr int MinWaitMs = 100;
inline constexpr int MaxWaitMs = 3600000;

// The port as the component counts it: n for "COMn" (1..256), 0 for a device
// path.
int ComPortNumber(const AnsiString& Port);

// How many reads of SilenceMs each make the first byte's wait: at least one,
// rounded up (33000 / 3000 = 11).
int ReadsForFirstByte(const TLineSettings& Settings);

// The names used in the file and on the command line, and back. The parse
// functions return false for a name or number they do not know.
const char* ParityName(TCommParityBits Parity);
const char* StopBitsName(TCommStopBits StopBits);
const char* FlowCtrlName(TCommFlowCtrls FlowCtrl);
bool ParseParity(const AnsiString& Text, TCommParityBits& Parity);
bool ParseStopBits(const AnsiString& Text, TCommStopBits& StopBits);
bool ParseFlowCtrl(const AnsiString& Text, TCommFlowCtrls& FlowCtrl);
// Each checks the text and its range; on failure Error says why (UTF-8
// text of the settings' own messages).
bool ParsePort(const AnsiString& Text, AnsiString& Port, AnsiString& Error);
bool ParseBitRate(const AnsiString& Text, int& BitRate, AnsiString& Error);
bool ParseCharSize(const AnsiString& Text, int& CharSize, AnsiString& Error);
bool ParseWaitMs(const AnsiString& Text, int& Ms, AnsiString& Error);
bool ParseSwitch(const AnsiString& Text, bool& On, AnsiString& Error);  // true, false

// The INI text of the settings, every key written.
std::string FormatLineSettings(const TLineSettings& Settings);
// Reads INI text over the defaults. On damage returns false with the line
// number (0: the file as a whole) and the fault in Error.
bool ParseLineSettings(const std::string& Text, TLineSettings& Settings, int& Line,
                       AnsiString& Error);

// <prefix>/plotix-disp.ini, a native path.
std::string LineSettingsPath();

// What reading the file gave: the settings to use, and when the file was
// damaged or unreadable, the report (file name, line and fault). A missing
// file gives the defaults and no report.
struct TLineSettingsLoad {
  TLineSettings Settings;
  AnsiString Problem;  // empty when the file was fine or missing
};
TLineSettingsLoad LoadLineSettings(const std::string& Path = LineSettingsPath());

// Writes the file atomically: a temporary file beside it, flushed, renamed
// over it. Raises EInOutError naming the file and the reason; the old file
// is then whole.
void SaveLineSettings(const TLineSettings& Settings, const std::string& Path = LineSettingsPath());

// Settings given on the command line for one run: each replaces the file's.
struct TLineOverrides {
  std::optional<AnsiString> Port;
  std::optional<int> BitRate;
  std::optional<int> CharSize;
  std::optional<TCommParityBits> Parity;
  std::optional<TCommStopBits> StopBits;
  std::optional<TCommFlowCtrls> FlowCtrl;
  std::optional<int> FirstByteWaitMs;
  std::optional<int> SilenceMs;

  void ApplyTo(TLineSettings& Settings) const;
};

// One setting given by its file key ("Port", "BitRate", "DataBits",
// "Parity", "StopBits", "FlowControl", "FirstByteWait", "Silence"), checked
// as in the file; false with the fault in Error.
bool SetLineOverride(TLineOverrides& Overrides, const AnsiString& Key, const AnsiString& Value,
                     AnsiString& Error);
