/*
 * Converts the settings of a capture and of the display between INI text and TLineSettings.
 * Loading reads the whole file into memory and passes the text to ParseLineSettings, which hands
 * each value to the parse function for its key; saving writes the text from FormatLineSettings,
 * whose keys and names that parser accepts. A command line setting goes through the same parser as
 * a one-line file, so both sources obey the same ranges, and ApplyTo then lays it over loaded
 * settings. The functions share only constant name tables. A parse that fails leaves its output
 * value as it was.
 */
#include "viewer/line_settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/vcl/file_replace.h"
#include "platform/win32/prefix.h"
#include "viewer/settings_texts.h"

using settings_texts::Substitute;

namespace {

// Section names are kept in lower case because ParseLineSettings folds each header before
// comparing it.
constexpr char Section[] = "line";
constexpr char CaptureSection[] = "capture";
constexpr char DisplaySection[] = "display";

// Folds ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through
// unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The carriage return counts as blank because getline splits at the line feed only; without it,
// each value in a file with CR LF line ends would keep a trailing CR. Text of blanks alone gives
// an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Plain decimal digits within [min, max]; no sign, no blanks, no exponent.
bool ParseDecimal(const std::string& text, long long min, long long max, int& value) {
  // Ten digits at most keep the sum far inside long long, so it cannot overflow before the range
  // check. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < min || number > max) return false;
  // The cast loses nothing as long as the caller's min and max fit an int.
  value = static_cast<int>(number);
  return true;
}

// The three tables are indexed by the enum's numeric value when writing and give that value back
// when parsing, so their order must follow the enums in both directions.
const char* const ParityNames[] = {"None", "Odd", "Even"};
const char* const StopBitsNames[] = {"1", "1.5", "2"};
const char* const FlowCtrlNames[] = {"RtsCts", "DtrDsr", "XonXoff", "HalfHigh", "HalfLow", "None"};

template <class TEnum, std::size_t N>
bool ParseName(const AnsiString& text, const char* const (&names)[N], TEnum& value) {
  const std::string wanted = Lower(Trimmed(text));
  for (std::size_t i = 0; i < N; ++i) {
    if (Lower(names[i]) == wanted) {
      value = static_cast<TEnum>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

int ComPortNumber(const AnsiString& Port) {
  // A leading zero is refused, so COM0 and COM01 are no port numbers. The text must already be
  // trimmed: "com12" gives 12, while " com12" and "COM257" give 0.
  if (Port.size() < 4 || Lower(Port.substr(0, 3)) != "com" || Port[3] == '0') return 0;
  int number = 0;
  return ParseDecimal(Port.substr(3), 1, 256, number) ? number : 0;
}

int ReadsForFirstByte(const TLineSettings& Settings) {
  // At least 1, so that the division below cannot be by zero.
  const int silence = std::max(Settings.SilenceMs, 1);
  // Adding silence - 1 rounds the quotient up: a wait of 10000 with a silence of 3000 gives 12999
  // / 3000 = 4 reads. A wait of 0 still gives one read.
  return std::max(1, (Settings.FirstByteWaitMs + silence - 1) / silence);
}

const char* ParityName(TCommParityBits Parity) { return ParityNames[Parity]; }
const char* StopBitsName(TCommStopBits StopBits) { return StopBitsNames[StopBits]; }
const char* FlowCtrlName(TCommFlowCtrls FlowCtrl) { return FlowCtrlNames[FlowCtrl]; }

bool ParseParity(const AnsiString& Text, TCommParityBits& Parity) { return ParseName(Text, ParityNames, Parity); }
bool ParseStopBits(const AnsiString& Text, TCommStopBits& StopBits) {
  return ParseName(Text, StopBitsNames, StopBits);
}
bool ParseFlowCtrl(const AnsiString& Text, TCommFlowCtrls& FlowCtrl) {
  return ParseName(Text, FlowCtrlNames, FlowCtrl);
}

bool ParsePort(const AnsiString& Text, AnsiString& Port, AnsiString& Error) {
  const AnsiString text = Trimmed(Text);
  if (const int number = ComPortNumber(text); number > 0) {
    // Stores one spelling whatever the letter case typed: " com3 " becomes "COM3".
    Port = "COM" + std::to_string(number);
    return true;
  }
  // A path needs a slash and at least one more character. Whether the device exists is not checked
  // here.
  if (text.size() > 1 && text[0] == '/') {
    Port = text;
    return true;
  }
  Error = Substitute(settings_texts::BadPort, {Text});
  return false;
}

bool ParseBitRate(const AnsiString& Text, int& BitRate, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), 1, MaxBitRate, BitRate)) return true;
  Error = Substitute(settings_texts::BadBitRate, {Text});
  return false;
}

bool ParseCharSize(const AnsiString& Text, int& CharSize, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), 7, 8, CharSize)) return true;
  Error = Substitute(settings_texts::BadCharSize, {Text});
  return false;
}

bool ParseWaitMs(const AnsiString& Text, int& Ms, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), MinWaitMs, MaxWaitMs, Ms)) return true;
  Error = Substitute(settings_texts::BadWait, {Text});
  return false;
}

bool ParseSwitch(const AnsiString& Text, bool& On, AnsiString& Error) {
  const std::string text = Lower(Trimmed(Text));
  // Only these two words count, in any letter case; "1" or "yes" is refused.
  if (text == "true" || text == "false") {
    On = text == "true";
    return true;
  }
  Error = Substitute(settings_texts::BadSwitch, {Text});
  return false;
}

// The keys written here must stay the ones ParseLineSettings compares in lower case, since a key
// it does not know is passed over without a fault.
std::string FormatLineSettings(const TLineSettings& Settings) {
  std::ostringstream out;
  out << "; Line settings of plotix-disp, read at each capture.\n"
      << "; Port: COMn or a device path. Waits in milliseconds.\n"
      << "[Line]\n"
      << "Port=" << Settings.Port << "\n"
      << "BitRate=" << Settings.BitRate << "\n"
      << "DataBits=" << Settings.CharSize << "\n"
      << "Parity=" << ParityName(Settings.Parity) << "\n"
      << "StopBits=" << StopBitsName(Settings.StopBits) << "\n"
      << "FlowControl=" << FlowCtrlName(Settings.FlowCtrl) << "\n"
      << "FirstByteWait=" << Settings.FirstByteWaitMs << "\n"
      << "Silence=" << Settings.SilenceMs << "\n"
      << "[Capture]\n"
      << "ShowAfterCapture=" << (Settings.ShowAfterCapture ? "true" : "false") << "\n"
      << "[Display]\n"
      << "Fit=" << (Settings.Fit ? "true" : "false") << "\n";
  return out.str();
}

bool ParseLineSettings(const std::string& Text, TLineSettings& Settings, int& Line, AnsiString& Error) {
  // Values collect in this local copy, which starts from the defaults, and reach Settings only
  // after the last line has passed. A missing key therefore keeps its default.
  TLineSettings parsed;
  std::map<std::string, int> seen;
  std::string section;
  std::istringstream in(Text);
  std::string raw;
  Line = 0;
  while (std::getline(in, raw)) {
    ++Line;
    const std::string line = Trimmed(raw);
    // A comment must start its line; after a value, the semicolon and what follows belong to the
    // value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trimmed(line.substr(1, line.size() - 2)));
      continue;
    }
    const std::size_t equals = line.find('=');
    // This also applies inside unknown sections, so a stray line there still makes the file
    // damaged. The first equals sign splits the line; later ones belong to the value.
    if (equals == std::string::npos || Trimmed(line.substr(0, equals)).empty()) {
      Error = Substitute(settings_texts::NotKeyValue, {line});
      return false;
    }
    const std::string key = Lower(Trimmed(line.substr(0, equals)));
    const std::string value = Trimmed(line.substr(equals + 1));
    bool known = true;
    bool ok = true;
    if (section == CaptureSection && key == "showaftercapture") {
      ok = ParseSwitch(value, parsed.ShowAfterCapture, Error);
    } else if (section == DisplaySection && key == "fit") {
      ok = ParseSwitch(value, parsed.Fit, Error);
    } else if (section != Section) {
      // The capture and display keys must be tested before this branch, which passes over
      // everything else outside the line section. Leaving the loop pass here also skips the count
      // of repeated keys.
      continue;
    } else if (key == "port") {
      ok = ParsePort(value, parsed.Port, Error);
    } else if (key == "bitrate") {
      ok = ParseBitRate(value, parsed.BitRate, Error);
    } else if (key == "databits") {
      ok = ParseCharSize(value, parsed.CharSize, Error);
    } else if (key == "parity") {
      ok = ParseParity(value, parsed.Parity);
      if (!ok) Error = Substitute(settings_texts::BadParity, {value});
    } else if (key == "stopbits") {
      ok = ParseStopBits(value, parsed.StopBits);
      if (!ok) Error = Substitute(settings_texts::BadStopBits, {value});
    } else if (key == "flowcontrol") {
      ok = ParseFlowCtrl(value, parsed.FlowCtrl);
      if (!ok) Error = Substitute(settings_texts::BadFlowCtrl, {value});
    } else if (key == "firstbytewait") {
      ok = ParseWaitMs(value, parsed.FirstByteWaitMs, Error);
    } else if (key == "silence") {
      ok = ParseWaitMs(value, parsed.SilenceMs, Error);
    } else {
      known = false;  // a later version's key
    }
    if (!ok) return false;
    // The count is read before it is raised: 0 at the first sight of a key, 1 at the second, which
    // is the fault. Counting by section and key also catches a repeat when a section is opened
    // twice.
    if (known && seen[section + "." + key]++ > 0) {
      Error = Substitute(settings_texts::KeyTwice, {Trimmed(line.substr(0, equals))});
      return false;
    }
  }
  Settings = parsed;
  return true;
}

std::string LineSettingsPath() { return prefix::Root() + "/plotix-disp.ini"; }

TLineSettingsLoad LoadLineSettings(const std::string& Path) {
  namespace fs = std::filesystem;
  TLineSettingsLoad result;
  std::error_code error;
  const fs::file_status status = fs::status(Path, error);
  // Tested before the error code, because status may set that code for a missing file too.
  if (status.type() == fs::file_type::not_found) return result;  // never saved: the defaults
  const auto report = [&](const AnsiString& fault) {
    result.Settings = TLineSettings();
    result.Problem = Substitute(settings_texts::LoadProblem, {Path, fault});
    return result;
  };
  if (error) return report(Substitute(settings_texts::Unreadable, {error.message()}));
  // Opening a directory for reading can succeed on some systems and fail only at the read, so it
  // is refused beforehand with the system's own wording.
  if (fs::is_directory(status)) return report(Substitute(settings_texts::Unreadable, {std::strerror(EISDIR)}));
  std::ifstream in(Path, std::ios::binary);
  if (!in) return report(Substitute(settings_texts::Unreadable, {std::strerror(errno)}));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return report(Substitute(settings_texts::Unreadable, {std::strerror(errno)}));
  int line = 0;
  AnsiString fault;
  if (!ParseLineSettings(text, result.Settings, line, fault)) {
    return report(Substitute(settings_texts::AtLine, {std::to_string(line), fault}));
  }
  return result;
}

void SaveLineSettings(const TLineSettings& Settings, const std::string& Path) {
  try {
    ReplaceFileContents(Path, FormatLineSettings(Settings));
  } catch (const EInOutError& error) {
    // Thrown anew to add the path to the message; the error code is carried over for callers that
    // look at it.
    throw EInOutError(Substitute(settings_texts::SaveFailed, {Path, error.Message}), error.ErrorCode);
  }
}

// An empty optional leaves the loaded value alone. ShowAfterCapture and Fit have no override and
// stay as loaded.
void TLineOverrides::ApplyTo(TLineSettings& Settings) const {
  if (Port) Settings.Port = *Port;
  if (BitRate) Settings.BitRate = *BitRate;
  if (CharSize) Settings.CharSize = *CharSize;
  if (Parity) Settings.Parity = *Parity;
  if (StopBits) Settings.StopBits = *StopBits;
  if (FlowCtrl) Settings.FlowCtrl = *FlowCtrl;
  if (FirstByteWaitMs) Settings.FirstByteWaitMs = *FirstByteWaitMs;
  if (SilenceMs) Settings.SilenceMs = *SilenceMs;
}

bool SetLineOverride(TLineOverrides& Overrides, const AnsiString& Key, const AnsiString& Value,
                     AnsiString& Error) {
  // The file's parser checks the value; a one-line file of this key.
  TLineSettings parsed;
  int line = 0;
  if (!ParseLineSettings("[Line]\n" + Key + "=" + Value + "\n", parsed, line, Error)) return false;
  const std::string key = Lower(Key);
  // Only the field of the given key is copied; the other fields of parsed hold defaults, which
  // would otherwise override the file's values.
  if (key == "port") Overrides.Port = parsed.Port;
  else if (key == "bitrate") Overrides.BitRate = parsed.BitRate;
  else if (key == "databits") Overrides.CharSize = parsed.CharSize;
  else if (key == "parity") Overrides.Parity = parsed.Parity;
  else if (key == "stopbits") Overrides.StopBits = parsed.StopBits;
  else if (key == "flowcontrol") Overrides.FlowCtrl = parsed.FlowCtrl;
  else if (key == "firstbytewait") Overrides.FirstByteWaitMs = parsed.FirstByteWaitMs;
  else if (key == "silence") Overrides.SilenceMs = parsed.SilenceMs;
  else return false;
  return true;
}
