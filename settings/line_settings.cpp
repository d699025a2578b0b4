/*
 * Reads, writes and updates the settings' INI text from one table, in which each row ties a
 * section and key to the reader and writer of one TLineSettings field. The file parser, the
 * formatter, the merger and the overrides go through that table, so a new row reaches them
 * together. Loading parses the text into a copy of the defaults; saving reads the file again and
 * merges the settings into its lines, so that foreign lines survive. Rows are known by their
 * address, which the static table keeps fixed.
 */
#include "settings/line_settings.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "comm/comm_ports.h"
#include "platform/vcl/file_read.h"
#include "platform/vcl/file_replace.h"
#include "platform/vcl/runtime.h"
#include "settings/settings_texts.h"

using settings_texts::Substitute;

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The carriage return counts as a blank, which is what lets the line reader accept CRLF files. A
// text of blanks alone gives an empty one.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A text quoted in a message: at most 60 bytes of it, cut between UTF-8
// characters, so that a long line neither floods nor widens the message box.
std::string Excerpt(const std::string& text) {
  constexpr std::size_t Longest = 60;
  if (text.size() <= Longest) return text;
  // text[cut] is the first byte left out. While it is a continuation byte the cut moves back, so a
  // three-byte character at 59 to 61 is dropped whole and 59 bytes remain.
  std::size_t cut = Longest;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

// Plain decimal digits within [min, max]; no sign, no blanks, no exponent.
bool ParseDecimal(const std::string& text, long long min, long long max, int& value) {
  // Ten digits at most keep the sum far inside long long, so it can't overflow before the range
  // check; leading zeros count towards the ten. The cast below relies on the caller's max fitting
  // an int. On failure value keeps what it had.
  if (text.empty() || text.size() > 10) return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < min || number > max) return false;
  value = static_cast<int>(number);
  return true;
}

// In these tables a name's position is its enumerator's value, for reading and writing alike, so
// their order must follow the enumerations. The spelling here is the one written to the file;
// reading ignores case.
const char* const ParityNames[] = {"None", "Odd", "Even"};
const char* const StopBitsNames[] = {"1", "1.5", "2"};
const char* const FlowCtrlNames[] = {"RtsCts", "DtrDsr", "XonXoff", "HalfHigh", "HalfLow", "None"};
const char* const AdapterNames[] = {"none", "prologix"};
const char* const LanguageChoiceNames[] = {"auto", "ja", "en"};

template <class TEnum, std::size_t N>
bool ParseName(const AnsiString& text, const char* const (&names)[N], TEnum& value) {
  // Both sides are lowered, so the tables can keep mixed case: " rtscts " finds "RtsCts" at
  // position 0. Without a match value stays as it was.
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

int ComPortNumber(const AnsiString& Port) { return comm_ports::PortNumber(Port); }

// The number of silence-long reads that cover the wait for the first byte, rounded up: 33000 ms
// with a silence of 3000 gives 11, 33001 gives 12. A silence below 1 counts as 1, which keeps the
// division defined, and the result is at least one read.
int ReadsForFirstByte(const TLineSettings& Settings) {
  const int silence = std::max(Settings.SilenceMs, 1);
  return std::max(1, (Settings.FirstByteWaitMs + silence - 1) / silence);
}

// The name functions index their table without a check, so the value must be a valid enumerator.
const char* ParityName(TCommParityBits Parity) { return ParityNames[Parity]; }
const char* StopBitsName(TCommStopBits StopBits) { return StopBitsNames[StopBits]; }
const char* FlowCtrlName(TCommFlowCtrls FlowCtrl) { return FlowCtrlNames[FlowCtrl]; }
const char* LanguageChoiceName(TLanguageChoice Language) { return LanguageChoiceNames[Language]; }

bool ParseParity(const AnsiString& Text, TCommParityBits& Parity) { return ParseName(Text, ParityNames, Parity); }
bool ParseStopBits(const AnsiString& Text, TCommStopBits& StopBits) {
  return ParseName(Text, StopBitsNames, StopBits);
}
bool ParseFlowCtrl(const AnsiString& Text, TCommFlowCtrls& FlowCtrl) {
  return ParseName(Text, FlowCtrlNames, FlowCtrl);
}
bool ParseDialect(const AnsiString& Text, TDialect& Dialect) {
  return ParseName(Text, hpgl::kDialectNames, Dialect);
}
bool ParseLanguageChoice(const AnsiString& Text, TLanguageChoice& Language) {
  return ParseName(Text, LanguageChoiceNames, Language);
}

// The port number is tried first, and a positive one is stored as "COM" plus the number, whatever
// spelling was typed. Otherwise only an absolute path with something after the slash passes;
// whether the device exists isn't checked here. On failure Port is left alone and Error quotes the
// text.
bool ParsePort(const AnsiString& Text, AnsiString& Port, AnsiString& Error) {
  const AnsiString text = Trimmed(Text);
  if (const int number = ComPortNumber(text); number > 0) {
    Port = "COM" + std::to_string(number);
    return true;
  }
  // A NUL would end the name the system sees before its end.
  if (text.size() > 1 && text[0] == '/' && text.find('\0') == std::string::npos) {
    Port = text;
    return true;
  }
  Error = Substitute(settings_texts::Tr(settings_texts::BadPort), {Excerpt(Text)});
  return false;
}

// The number parsers from here on share one signature, which lets NumberKey hold them as function
// pointers. Each trims the text, leaves its output unchanged on failure and sets Error only then.
bool ParseBitRate(const AnsiString& Text, int& BitRate, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), 1, MaxBitRate, BitRate)) return true;
  Error = Substitute(settings_texts::Tr(settings_texts::BadBitRate), {Excerpt(Text)});
  return false;
}

bool ParseCharSize(const AnsiString& Text, int& CharSize, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), 7, 8, CharSize)) return true;
  Error = Substitute(settings_texts::Tr(settings_texts::BadCharSize), {Excerpt(Text)});
  return false;
}

bool ParseWaitMs(const AnsiString& Text, int& Ms, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), MinWaitMs, MaxWaitMs, Ms)) return true;
  Error = Substitute(settings_texts::Tr(settings_texts::BadWait), {Excerpt(Text)});
  return false;
}

bool ParseGpibAddress(const AnsiString& Text, int& Address, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), 0, MaxGpibAddress, Address)) return true;
  Error = Substitute(settings_texts::Tr(settings_texts::BadGpibAddress), {Excerpt(Text)});
  return false;
}

bool ParseWindowSide(const AnsiString& Text, int& Pixels, AnsiString& Error) {
  if (ParseDecimal(Trimmed(Text), 0, MaxWindowSide, Pixels)) return true;
  Error = Substitute(settings_texts::Tr(settings_texts::BadWindowSide), {Excerpt(Text)});
  return false;
}

// Accepts just the two words, in either case; "1" or "yes" is an error. On is set only on success.
bool ParseSwitch(const AnsiString& Text, bool& On, AnsiString& Error) {
  const std::string text = Lower(Trimmed(Text));
  if (text == "true" || text == "false") {
    On = text == "true";
    return true;
  }
  Error = Substitute(settings_texts::Tr(settings_texts::BadSwitch), {Excerpt(Trimmed(Text))});
  return false;
}

// ---- The table of keys ---------------------------------------------------------

namespace {

// Rows of the table, by the kind of their field.
TSettingKey TextKey(const char* section, const char* key, const char* option, const char* valueName,
                    const char* description, AnsiString TLineSettings::*field,
                    bool (*parse)(const AnsiString&, AnsiString&, AnsiString&)) {
  // The member pointer is captured by both functions, so a row reads and writes the same field.
  // The parser gets that field directly, with no copy in between.
  return {section,
          key,
          option,
          valueName,
          description,
          [field, parse](const AnsiString& text, TLineSettings& settings, AnsiString& error) {
            return parse(text, settings.*field, error);
          },
          [field](const TLineSettings& settings) { return settings.*field; },
          {}};
}

TSettingKey SwitchKey(const char* section, const char* key, const char* option,
                      const char* valueName, const char* description, bool TLineSettings::*field) {
  return {section,
          key,
          option,
          valueName,
          description,
          [field](const AnsiString& text, TLineSettings& settings, AnsiString& error) {
            return ParseSwitch(text, settings.*field, error);
          },
          [field](const TLineSettings& settings) {
            return std::string(settings.*field ? "true" : "false");
          },
          {}};
}

TSettingKey NumberKey(const char* section, const char* key, const char* option,
                      const char* valueName, const char* description, int TLineSettings::*field,
                      bool (*parse)(const AnsiString&, int&, AnsiString&)) {
  return {section,
          key,
          option,
          valueName,
          description,
          [field, parse](const AnsiString& text, TLineSettings& settings, AnsiString& error) {
            return parse(text, settings.*field, error);
          },
          [field](const TLineSettings& settings) { return std::to_string(settings.*field); },
          {}};
}

// A field of an enumeration whose values are the names' positions.
template <class TEnum, std::size_t N>
TSettingKey ChoiceKey(const char* section, const char* key, const char* option,
                      const char* valueName, const char* description, TEnum TLineSettings::*field,
                      const char* const (&names)[N], const char* badValue) {
  // The functions refer to the names array itself, not to a copy, so it must live as long as the
  // table. A local array would leave them dangling.
  return {section,
          key,
          option,
          valueName,
          description,
          [field, &names, badValue](const AnsiString& text, TLineSettings& settings,
                                    AnsiString& error) {
            if (ParseName(text, names, settings.*field)) return true;
            error = Substitute(settings_texts::Tr(badValue), {Excerpt(Trimmed(text))});
            return false;
          },
          [field, &names](const TLineSettings& settings) {
            return std::string(names[static_cast<std::size_t>(settings.*field)]);
          },
          {}};
}

// A key of the GPIB adapter: a file of a plain serial line goes without it.
TSettingKey AdapterKey(TSettingKey key) {
  // The condition looks at the settings being written, not at the file. The Adapter key has it
  // too, so a fresh file without an adapter doesn't mention the adapter at all, and reading it
  // back gives the default.
  key.Wanted = [](const TLineSettings& settings) { return settings.Adapter != gaNone; };
  return key;
}

TSettingKey WrittenOnlyWhenSet(TSettingKey key) {
  key.WrittenOnlyWhenSet = true;
  return key;
}

// A key the file need not get a line for: it holds its default.
bool LeftOut(const TSettingKey& key, const TLineSettings& settings) {
  // Comparing the written texts instead of the fields lets one test serve numbers, switches and
  // choices alike.
  return key.WrittenOnlyWhenSet && key.Write(settings) == key.Write(TLineSettings{});
}

}  // namespace

const std::vector<TSettingKey>& SettingKeys() {
  using T = TLineSettings;
  namespace st = settings_texts;
  // Built once, at the first call, and not changed afterwards: the parser and the merger use the
  // rows' addresses as map keys, and TLineOverrides stores them. The rows' order is the order in a
  // new file. Rows of one section must stay next to each other, or its header would be written
  // twice.
  static const std::vector<TSettingKey> keys = {
      TextKey("Line", "Port", "port", "PORT",
              "Serial port: COMn (default COM1) or a device path such as /dev/ttyUSB0.", &T::Port,
              ParsePort),
      NumberKey("Line", "BitRate", "baud", "RATE", "Bit rate, 1 to 4000000 (default 38400).",
                &T::BitRate, ParseBitRate),
      NumberKey("Line", "DataBits", "data-bits", "BITS", "Data bits: 7 or 8 (default 8).",
                &T::CharSize, ParseCharSize),
      ChoiceKey("Line", "Parity", "parity", "PARITY", "Parity: none, odd or even (default none).",
                &T::Parity, ParityNames, st::BadParity),
      ChoiceKey("Line", "StopBits", "stop-bits", "BITS", "Stop bits: 1, 1.5 or 2 (default 1).",
                &T::StopBits, StopBitsNames, st::BadStopBits),
      ChoiceKey("Line", "FlowControl", "flow", "FLOW",
                "Flow control: rtscts, dtrdsr, xonxoff, halfhigh, halflow or none (default none).",
                &T::FlowCtrl, FlowCtrlNames, st::BadFlowCtrl),
      NumberKey("Line", "FirstByteWait", "first-byte-wait", "MS",
                "How long a capture waits for the first byte (default 33000).", &T::FirstByteWaitMs,
                ParseWaitMs),
      NumberKey("Line", "Silence", "silence", "MS", "Silence that ends a plot (default 3000).",
                &T::SilenceMs, ParseWaitMs),
      SwitchKey("Capture", "ShowAfterCapture", "show-after-capture", "BOOL",
                "Display a plot once a capture stored it: true or false (default false).",
                &T::ShowAfterCapture),
      SwitchKey("Capture", "AnswerQueries", "answer-queries", "BOOL",
                "While listening to a standard plot, answer the instrument's output instructions "
                "as a plotter would: true or false (default true).",
                &T::AnswerQueries),
      AdapterKey(ChoiceKey("Capture", "Adapter", "adapter", "ADAPTER",
                           "What is on the port: none (a serial line) or prologix (a "
                           "Prologix-compatible GPIB adapter, also the AR488) (default none).",
                           &T::Adapter, AdapterNames, st::BadAdapter)),
      AdapterKey(NumberKey("Capture", "GpibAddress", "gpib-address", "N",
                           "The GPIB address the adapter answers to as a plotter, 0 to 30 "
                           "(default 5).",
                           &T::GpibAddress, ParseGpibAddress)),
      AdapterKey(SwitchKey("Capture", "ListenOnly", "listen-only", "BOOL",
                           "The adapter takes everything on the bus, for instruments that plot in "
                           "talk-only mode: true or false (default false).",
                           &T::ListenOnly)),
      SwitchKey("Display", "Fit", "fit", "BOOL",
                "Show the whole picture scaled into the window: true or false (default false).",
                &T::Fit),
      ChoiceKey("Display", "Dialect", "dialect", "DIALECT",
                "The HP-GL dialect of the files: plotix (the instrument's own), standard or auto "
                "(default plotix).",
                &T::Dialect, hpgl::kDialectNames, st::BadDialect),
      WrittenOnlyWhenSet(NumberKey("Display", "WindowWidth", "window-width", "PIXELS",
                        "With --fit true, the window's width (default: as last closed).",
                        &T::WindowWidth, ParseWindowSide)),
      WrittenOnlyWhenSet(NumberKey("Display", "WindowHeight", "window-height", "PIXELS",
                        "With --fit true, the window's height (default: as last closed).",
                        &T::WindowHeight, ParseWindowSide)),
      WrittenOnlyWhenSet(ChoiceKey("Display", "Language", "language", "LANGUAGE",
                                   "The window's language: auto (the locale's: Japanese under a "
                                   "Japanese locale, the original texts under C, English under "
                                   "any other), ja or en (default auto).",
                                   &T::Language, LanguageChoiceNames, st::BadLanguage)),
  };
  return keys;
}

// Section and key are matched without regard to case. The pointer goes into the static table and
// stays valid; null means a key the table doesn't know, which the parser and the merger pass over.
const TSettingKey* FindSettingKey(const std::string& Section, const std::string& Key) {
  for (const TSettingKey& key : SettingKeys()) {
    if (Lower(key.Section) == Lower(Section) && Lower(key.Key) == Lower(Key)) return &key;
  }
  return nullptr;
}

// ---- The file's text --------------------------------------------------------------

namespace {

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

bool StartsWithByteOrderMark(const std::string& text) { return text.rfind(ByteOrderMark, 0) == 0; }

// One line of the file as the reader sees it.
struct IniLine {
  // Blank also stands for comment lines. Other is text that is neither a section nor a pair, which
  // the parser reports as a fault.
  enum Kind { Blank, Section, Pair, Other } What = Blank;
  std::string Name;   // the section's or the key's name, trimmed
  std::string Value;  // a pair's value, trimmed
};

IniLine Classify(const std::string& raw) {
  IniLine line;
  const std::string text = Trimmed(raw);
  if (text.empty() || text[0] == ';' || text[0] == '#') return line;
  // The closing bracket must be the last character: "[Line] ; note" is no section and, having no
  // equals sign, ends up as Other.
  if (text.front() == '[' && text.back() == ']') {
    line.What = IniLine::Section;
    line.Name = Trimmed(text.substr(1, text.size() - 2));
    return line;
  }
  // The first equals sign splits the pair, so "Port=/dev/a=b" has the value "/dev/a=b". An empty
  // name, as in "=5", makes the line Other; an empty value is still a pair and is left to the
  // key's reader to judge.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || Trimmed(text.substr(0, equals)).empty()) {
    line.What = IniLine::Other;
    line.Value = text;
    return line;
  }
  line.What = IniLine::Pair;
  line.Name = Trimmed(text.substr(0, equals));
  line.Value = Trimmed(text.substr(equals + 1));
  return line;
}

// The lines of a text, without their line feeds (a carriage return before
// one stays, Classify drops it); the byte-order mark taken off.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = StartsWithByteOrderMark(text) ? 3 : 0;
  // A line feed at the very end adds no empty line after it: "a\n" gives one line, "a\n\n" two.
  // MergeLineSettings relies on this when it pairs each line with its end.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// The text of a new file, used when there is nothing to merge into. A section header is written
// when the first key that is really written differs in section from the one before, so a section
// whose keys are all skipped gets no header.
std::string FormatLineSettings(const TLineSettings& Settings) {
  std::string out =
      "; Line settings of plotix-disp, read at each capture.\n"
      "; Port: COMn or a device path. Waits in milliseconds.\n"
      "; Other keys, sections and comments are kept when the window saves.\n";
  std::string section;
  for (const TSettingKey& key : SettingKeys()) {
    if (key.Wanted && !key.Wanted(Settings)) continue;
    if (LeftOut(key, Settings)) continue;
    if (key.Section != section) {
      section = key.Section;
      out += "[" + section + "]\n";
    }
    out += std::string(key.Key) + "=" + key.Write(Settings) + "\n";
  }
  return out;
}

// Looks only for the key's line, not at its value, so a key with a bad value still counts as
// named. LoadLineSettings uses it to tell a dialect the file names from the default one.
bool NamesSettingKey(const std::string& Text, const char* Section, const char* Key) {
  std::string section;
  for (const std::string& raw : Lines(Text)) {
    const IniLine ini = Classify(raw);
    if (ini.What == IniLine::Section) section = ini.Name;
    if (ini.What == IniLine::Pair && Lower(section) == Lower(Section) && Lower(ini.Name) == Lower(Key))
      return true;
  }
  return false;
}

// Reading goes on after a fault: Settings receives the defaults plus every value that could be
// read, even when the result is false. Line and Error describe the first fault only; Line is 0,
// and Error untouched, when there is none.
bool ParseLineSettings(const std::string& Text, TLineSettings& Settings, int& Line, AnsiString& Error) {
  TLineSettings parsed;
  std::map<const TSettingKey*, int> seen;
  std::string section;
  int line = 0;
  Line = 0;
  for (const std::string& raw : Lines(Text)) {
    ++line;
    const IniLine ini = Classify(raw);
    AnsiString fault;
    if (ini.What == IniLine::Section) {
      section = ini.Name;
    } else if (ini.What == IniLine::Other) {
      fault = Substitute(settings_texts::Tr(settings_texts::NotKeyValue), {Excerpt(ini.Value)});
    } else if (ini.What == IniLine::Pair) {
      if (const TSettingKey* key =
              FindSettingKey(section, ini.Name)) {  // else a later version's key
        // Counted before the value is read, so a second line of a key is a fault even when the
        // first was bad. The second value is not read, and a good first one stays.
        if (seen[key]++ > 0) {
          fault = Substitute(settings_texts::Tr(settings_texts::KeyTwice), {Excerpt(ini.Name)});
        } else {
          // Read into a copy, so that a reader that fails halfway can't leave a changed field in
          // the result.
          TLineSettings candidate = parsed;
          if (key->Read(ini.Value, candidate, fault)) parsed = candidate;
        }
      }
    }
    if (!fault.empty() && Line == 0) {
      Line = line;
      Error = fault;
    }
  }
  Settings = parsed;
  return Line == 0;
}

// Brings the settings into an existing text while leaving the rest of it alone. First the lines
// are parted from their ends, then lines of known keys are updated in place, then keys without a
// line are given a place, and last the text is put together. Line indexes stay fixed until that
// last step, because the maps refer to them; dropped lines are only marked.
std::string MergeLineSettings(const std::string& Text, const TLineSettings& Settings) {
  std::vector<std::string> lines = Lines(Text);
  // Each line keeps its own end ("\r\n", "\n", none at the very end); a new
  // line gets the first line's, so a CRLF file stays CRLF.
  std::vector<std::string> ends(lines.size(), "\n");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The carriage return moves from the line into its end, so that replacing the line's text
    // below doesn't lose it.
    if (!lines[i].empty() && lines[i].back() == '\r') {
      lines[i].pop_back();
      ends[i] = "\r\n";
    }
  }
  if (!Text.empty() && Text.back() != '\n' && !lines.empty()) {
    // Without a line feed, a final "\r" is no line end but part of the line, so it goes back where
    // it was taken from.
    lines.back() += ends.back() == "\r\n" ? "\r" : "";  // a last line without its end stays so
    ends.back() = "";
  }
  // A text that is empty, or a single line without an end, has no style to copy and gets plain
  // line feeds.
  const std::string lineEnd = ends.empty() || ends[0].empty() ? "\n" : ends[0];
  std::vector<bool> keep(lines.size(), true);
  std::map<const TSettingKey*, std::size_t> written;  // a key and the line that holds it
  std::map<std::string, std::size_t> lastOfSection;   // lower-case name -> line after which to add
  std::string section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const IniLine ini = Classify(lines[i]);
    if (ini.What == IniLine::Section) {
      section = ini.Name;
      // The header counts as the section's last line until a pair follows, so keys can be added to
      // an empty section. Only headers and pairs move this mark: trailing blank lines and comments
      // stay below the added keys. When a section occurs twice, the later one takes them.
      lastOfSection[Lower(section)] = i;
      continue;
    }
    if (ini.What != IniLine::Pair) continue;
    lastOfSection[Lower(section)] = i;
    const TSettingKey* key = FindSettingKey(section, ini.Name);
    if (key == nullptr) continue;
    if (written.count(key) > 0) {
      keep[i] = false;  // a second line of the key would make the file damaged
      continue;
    }
    written[key] = i;
    // Neither Wanted nor LeftOut is asked here: a key that already has a line is kept up to date
    // even when a new file would go without it.
    const std::string value = key->Write(Settings);
    TLineSettings asWritten;
    AnsiString ignored;
    // A line that already says the value stays as the user wrote it.
    if (key->Read(ini.Value, asWritten, ignored) && key->Write(asWritten) == value) continue;
    lines[i] = std::string(key->Key) + "=" + value;
  }
  // Keys that have no line: after their section's last line, or in a new
  // section at the end.
  std::map<std::size_t, std::vector<std::string>> added;  // after line index
  std::vector<std::string> atEnd;
  std::string newSection;
  for (const TSettingKey& key : SettingKeys()) {
    // Adapter keys aren't added while no adapter is set; if they had lines, those were updated
    // above.
    if (written.count(&key) > 0 || (key.Wanted && !key.Wanted(Settings))) continue;
    if (written.count(&key) > 0 || LeftOut(key, Settings)) continue;
    const std::string line = std::string(key.Key) + "=" + key.Write(Settings);
    if (const auto it = lastOfSection.find(Lower(key.Section)); it != lastOfSection.end()) {
      added[it->second].push_back(line);
    } else {
      // One header serves the keys that follow it, which works because the table keeps a section's
      // rows together.
      if (newSection != key.Section) {
        newSection = key.Section;
        atEnd.push_back("[" + newSection + "]");
      }
      atEnd.push_back(line);
    }
  }
  // Lines took the byte-order mark off, so it is put back here.
  std::string out = StartsWithByteOrderMark(Text) ? ByteOrderMark : "";
  bool ended = true;  // the text so far ends with a line end
  const auto put = [&](const std::string& line, const std::string& end) {
    // The missing end of a last line is supplied only when something follows it.
    // "[Line]\nPort=COM1" stays without one if nothing is added; otherwise a line end goes in
    // before the new key.
    if (!ended) out += lineEnd;
    out += line + end;
    ended = !end.empty();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (keep[i]) put(lines[i], ends[i]);
    // Asked for dropped lines as well: a repeated key may be the last line of its section, and the
    // keys to add hang on its index.
    if (const auto it = added.find(i); it != added.end()) {
      for (const std::string& line : it->second) put(line, lineEnd);
    }
  }
  for (const std::string& line : atEnd) put(line, lineEnd);
  return out;
}

std::string LineSettingsPath() { return PrefixFolder() + "/plotix-disp.ini"; }

// A missing file gives the defaults and no problem; a refused one sets Unreadable and a problem. A
// file with a fault leaves Settings at the defaults, while Read holds the values that were good
// and Problem names the first bad line.
TLineSettingsLoad LoadLineSettings(const std::string& Path) {
  TLineSettingsLoad result;
  const TWholeFile file = ReadWholeFile(Path, MaxLineSettingsFileSize);
  if (file.Outcome == TWholeFile::Missing) return result;  // never saved: the defaults
  if (file.Outcome == TWholeFile::Refused) {
    result.Unreadable = true;
    // Nothing is known of the content, so the dialect counts as chosen, as if the file named one.
    result.DialectChosen = true;
    result.Problem = Substitute(
        settings_texts::Tr(settings_texts::LoadProblem),
        {Path, Substitute(settings_texts::Tr(settings_texts::Unreadable), {file.Reason})});
    return result;
  }
  result.DialectChosen = NamesSettingKey(file.Bytes, "Display", "Dialect");
  int line = 0;
  AnsiString fault;
  if (!ParseLineSettings(file.Bytes, result.Read, line, fault)) {
    result.Problem = Substitute(settings_texts::Tr(settings_texts::LoadProblem),
                                {Path, Substitute(settings_texts::Tr(settings_texts::AtLine),
                                                  {std::to_string(line), fault})});
    return result;  // the capture keeps the defaults
  }
  // Reached only when the whole text parsed without a fault; one bad line keeps every value of the
  // file out of Settings.
  result.Settings = result.Read;
  return result;
}

// The file is read again at each save, so that the merge works on what it holds now, including
// edits made since it was loaded. Failures are thrown as EInOutError with the path and the reason.
void SaveLineSettings(const TLineSettings& Settings, const std::string& Path,
                      bool ReplaceUnreadable) {
  const TWholeFile file = ReadWholeFile(Path, MaxLineSettingsFileSize);
  const auto fail = [&](const AnsiString& reason, int code) {
    throw EInOutError(Substitute(settings_texts::Tr(settings_texts::SaveFailed), {Path, reason}),
                      code);
  };
  // Tested before the outcome, so ReplaceUnreadable can't override it.
  if (!file.Regular) fail(file.Reason, EINVAL);  // a device or a FIFO is never written into
  if (file.Outcome == TWholeFile::Refused && !ReplaceUnreadable) fail(file.Reason, EACCES);
  // With ReplaceUnreadable a refused file gets a fresh text like a missing one, and its old keys
  // and comments are gone.
  const std::string text = file.Outcome == TWholeFile::Read
                               ? MergeLineSettings(file.Bytes, Settings)
                               : FormatLineSettings(Settings);
  try {
    ReplaceFileContents(Path, text);
  } catch (const EInOutError& error) {
    // Thrown anew so that the message has the same form as the other save failures; the error code
    // is kept.
    fail(error.Message, error.ErrorCode);
  }
}

// Changes only the fields that have an override, in the order they were given, so the later of two
// values for one key wins.
void TLineOverrides::ApplyTo(TLineSettings& Settings) const {
  for (const auto& [key, text] : Values) {
    AnsiString ignored;  // checked when it was given
    key->Read(text, Settings, ignored);
  }
}

bool SetLineOverride(TLineOverrides& Overrides, const AnsiString& Key, const AnsiString& Value,
                     AnsiString& Error) {
  // The key is looked up without its section, so key names must be unique across the whole table;
  // of two alike, only the first could be set.
  for (const TSettingKey& key : SettingKeys()) {
    if (Lower(key.Key) != Lower(Key)) continue;
    // The value is tried on throwaway settings, and a bad one adds nothing. What is stored is the
    // text, which ApplyTo reads again into the real settings.
    TLineSettings checked;
    if (!key.Read(Value, checked, Error)) return false;
    Overrides.Values.emplace_back(&key, Value);
    return true;
  }
  Error = Substitute(settings_texts::Tr(settings_texts::NotKeyValue), {Excerpt(Key)});
  return false;
}
