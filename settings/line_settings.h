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
//   AnswerQueries=true   listening to a standard plot: answer its output
//                        instructions (OI, OP, ...) as a plotter would
//   Adapter=none         none: a plain serial line; prologix: a GPIB (HP-IB)
//                        adapter with the Prologix command set (or the AR488)
//                        on the port, set up at each open (gpib_adapter.h)
//   GpibAddress=5        the bus address the adapter answers to, 0 to 30
//   ListenOnly=false     true: the adapter takes everything on the bus, for
//                        instruments that plot in talk-only mode
//   [Display]
//   Fit=false            true: the whole picture, scaled into the window
//   Dialect=plotix       the HP-GL spoken by the files: plotix (the
//                        instrument's own), standard, or auto (told apart
//                        by each file's head)
// The three adapter keys are written only once Adapter is not none or the
// file has them, so that the file of a plain serial line stays as it was.
//   WindowWidth=0        with Fit on, the window's last outer size in
//   WindowHeight=0       pixels; 0: not yet known (two thirds of the
//                        screen). Written once known.
//   Language=auto        the window's language: auto (the locale's), ja or
//                        en; written only once it is not auto
// Keys and values are matched without regard to letter case; unknown keys and
// sections are left alone (a later version's file still reads). A key given
// twice, a line that is no "key=value" or a value out of its range makes the
// file damaged: LoadLineSettings then reports where and what, and the capture
// uses the defaults, never half of the file; the dialog starts from every
// value that could be read. A UTF-8 byte-order mark and CRLF line ends are
// accepted. Saving rewrites only the lines of the keys below and keeps every
// other line as it stands: comments, unknown keys, other sections.
//
// Every key lives in one table, SettingKeys(): the file's reader and writer,
// the command-line options of plotix-disp and the overrides all go through
// it, so a new setting is one row there (and its field).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "comm/comm_enums.h"
#include "hpgl/dialect.h"
#include "platform/vcl/sysutils.h"

// The HP-GL dialect files are drawn in; auto looks at each file.

// What stands between the port and the instrument: nothing (a plain serial
// line), or a GPIB adapter that speaks the Prologix command set.
enum TGpibAdapter { gaNone, gaPrologix };

// The window's language: the locale's, or one chosen.
enum TLanguageChoice { lcAuto, lcJapanese, lcEnglish };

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
  bool AnswerQueries = true;
  bool Fit = false;
  TDialect Dialect = TDialect::Plotix;
  TGpibAdapter Adapter = gaNone;
  int GpibAddress = 5;  // plotters answer to 5 unless set otherwise
  bool ListenOnly = false;
  int WindowWidth = 0;
  int WindowHeight = 0;
  TLanguageChoice Language = lcAuto;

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
inline constexpr int MaxGpibAddress = 30;
inline constexpr int MaxWindowSide = 32767;

// The port as the component counts it: n for "COMn" (1..256), 0 for a device
// path (the component's own reading, comm_ports::PortNumber).
int ComPortNumber(const AnsiString& Port);

// How many reads of SilenceMs each make the first byte's wait: at least one,
// rounded up (33000 / 3000 = 11).
int ReadsForFirstByte(const TLineSettings& Settings);

// The names used in the file and on the command line, and back. The parse
// functions return false for a name or number they do not know.
const char* ParityName(TCommParityBits Parity);
const char* StopBitsName(TCommStopBits StopBits);
const char* FlowCtrlName(TCommFlowCtrls FlowCtrl);
using hpgl::DialectName;  // "plotix", "standard", "auto"
bool ParseParity(const AnsiString& Text, TCommParityBits& Parity);
bool ParseStopBits(const AnsiString& Text, TCommStopBits& StopBits);
bool ParseFlowCtrl(const AnsiString& Text, TCommFlowCtrls& FlowCtrl);
bool ParseDialect(const AnsiString& Text, TDialect& Dialect);
const char* LanguageChoiceName(TLanguageChoice Language);  // auto, ja, en
bool ParseLanguageChoice(const AnsiString& Text, TLanguageChoice& Language);
// Each checks the text and its range; on failure Error says why (UTF-8
// text of the settings' own messages).
bool ParsePort(const AnsiString& Text, AnsiString& Port, AnsiString& Error);
bool ParseBitRate(const AnsiString& Text, int& BitRate, AnsiString& Error);
bool ParseCharSize(const AnsiString& Text, int& CharSize, AnsiString& Error);
bool ParseWaitMs(const AnsiString& Text, int& Ms, AnsiString& Error);
bool ParseSwitch(const AnsiString& Text, bool& On, AnsiString& Error);  // true, false
bool ParseGpibAddress(const AnsiString& Text, int& Address, AnsiString& Error);  // 0 to 30

// One key of the settings file, which is also an option of plotix-disp.
struct TSettingKey {
  const char* Section;      // "Line"; matched without regard to case
  const char* Key;          // "BitRate"; matched without regard to case
  const char* Option;       // "baud": the long option that overrides it
  const char* ValueName;    // "RATE": the option's value in --help
  const char* Description;  // the option's line in --help
  // Checks the text (as in the file: blanks around it do not count) and sets
  // the field; false with the fault in Error, the settings unchanged.
  std::function<bool(const AnsiString& Text, TLineSettings& Settings, AnsiString& Error)> Read;
  // The field as the file holds it.
  std::function<std::string(const TLineSettings& Settings)> Write;
  // Whether a file that lacks the key gets it for these settings; empty:
  // always. A line the file has is rewritten in any case.
  std::function<bool(const TLineSettings& Settings)> Wanted;
  // A key added after files were in use: while it holds its default, a file
  // that lacks it gains no line, so that saving changes no more than asked.
  bool WrittenOnlyWhenSet = false;
};

// Every key, in the order the file lists them.
const std::vector<TSettingKey>& SettingKeys();
// The key of that name (any letter case) in that section; nullptr when none.
const TSettingKey* FindSettingKey(const std::string& Section, const std::string& Key);

// The INI text of the settings, every key written, for a new file.
std::string FormatLineSettings(const TLineSettings& Settings);
// True when the INI text has a line for the key in its section (any letter
// case, any value).
bool NamesSettingKey(const std::string& Text, const char* Section, const char* Key);
// Reads INI text over the defaults. On damage returns false with the line
// number (0: the file as a whole) and the fault in Error; Settings then holds
// the values of every good line (the first of a key given twice), and the
// defaults for the rest.
bool ParseLineSettings(const std::string& Text, TLineSettings& Settings, int& Line,
                       AnsiString& Error);
// Text with the settings' keys set to Settings and every other line kept:
// each key's first line in its section is rewritten (or kept as it stands
// when it already says that value), a second line of the same key is dropped,
// a missing key is added after its section's last key, a missing section at
// the end. Keeps a byte-order mark and CRLF line ends.
std::string MergeLineSettings(const std::string& Text, const TLineSettings& Settings);

// The longest settings file that is read (1 MiB): a larger one is refused.
inline constexpr std::size_t MaxLineSettingsFileSize = 1 << 20;

// <prefix>/plotix-disp.ini, a native path.
std::string LineSettingsPath();

// What reading the file gave. A missing file gives the defaults and no
// report. Only a regular file of at most MaxLineSettingsFileSize bytes is
// read: a FIFO, a device or a folder is refused without waiting or reading.
struct TLineSettingsLoad {
  TLineSettings Settings;   // what the capture uses: the defaults unless the file was fine
  TLineSettings Read;       // what could be read: every good line over the defaults
  AnsiString Problem;       // the report (file name, line, fault); empty when fine or missing
  bool Unreadable = false;  // the file is there but none of it could be read
  // The file names [Display] Dialect (whatever its value), or cannot be
  // read: the user chose a dialect, or is not to be asked now.
  bool DialectChosen = false;
};
TLineSettingsLoad LoadLineSettings(const std::string& Path = LineSettingsPath());

// Writes the settings into the file atomically (a temporary file beside it,
// flushed, renamed over it; a symbolic link is followed), merged into what
// the file holds (MergeLineSettings); a file that does not exist is made
// with every key. A file that is there but cannot be read is replaced only
// with ReplaceUnreadable; otherwise, and for a name that is no regular file,
// raises EInOutError naming the file and the reason. The old file is whole
// after any failure.
void SaveLineSettings(const TLineSettings& Settings, const std::string& Path = LineSettingsPath(),
                      bool ReplaceUnreadable = false);

// Settings given on the command line for one run: each replaces the file's.
struct TLineOverrides {
  // The keys given and their checked texts, in the order given.
  std::vector<std::pair<const TSettingKey*, AnsiString>> Values;

  void ApplyTo(TLineSettings& Settings) const;
};

// One setting given by its file key ("Port", "BitRate", "DataBits",
// "Parity", "StopBits", "FlowControl", "FirstByteWait", "Silence",
// "ShowAfterCapture", "AnswerQueries", "Adapter", "GpibAddress", "ListenOnly", "Fit",
// "Dialect", "Language", "WindowWidth", "WindowHeight"), checked as in the file; false
// with the fault in Error.
bool SetLineOverride(TLineOverrides& Overrides, const AnsiString& Key, const AnsiString& Value,
                     AnsiString& Error);
