#include "platform/vcl/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "platform/vcl/qt_bridge.h"

namespace {

// Arguments are bytes, and Qt's parser takes text. A byte that is not part of
// valid UTF-8 travels as a lone low surrogate, U+DC80 to U+DCFF (as Python's
// "surrogateescape" does), which no decoded text holds, and comes back out as
// that byte: a file name that is not UTF-8 reaches the file system unchanged.
QString ArgumentText(const char* argument) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(argument);
  const std::size_t size = std::strlen(argument);
  QString text;
  for (std::size_t at = 0; at < size;) {
    const unsigned char lead = bytes[at];
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1, codePoint = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, codePoint = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, codePoint = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, codePoint = lead & 0x07, least = 0x10000;
    }
    bool valid = length > 0 && at + length <= size;
    for (std::size_t i = 1; valid && i < length; ++i) {
      valid = (bytes[at + i] & 0xC0) == 0x80;
      codePoint = (codePoint << 6) | (bytes[at + i] & 0x3F);
    }
    valid = valid && codePoint >= least && codePoint <= 0x10FFFF &&
            !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    if (valid) {
      text += QString::fromUcs4(&codePoint, 1);
      at += length;
    } else {
      text += QChar(static_cast<char16_t>(0xDC00 + lead));
      ++at;
    }
  }
  return text;
}

AnsiString ArgumentBytes(const QString& text) {
  AnsiString bytes;
  for (qsizetype at = 0; at < text.size(); ++at) {
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
      bytes += text.mid(at, 2).toStdString();
      ++at;
    } else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
      bytes += static_cast<char>(c.unicode() - 0xDC00);
    } else {
      bytes += QString(c).toStdString();
    }
  }
  return bytes;
}

}  // namespace

struct TCommandLine::Impl {
  AnsiString program;
  AnsiString version;
  QCommandLineParser parser;
  QString error;
};

TCommandLine::TCommandLine(const AnsiString& Program, const AnsiString& Version,
                           const AnsiString& Description)
    : FImpl(std::make_unique<Impl>()) {
  FImpl->program = Program;
  FImpl->version = Version;
  // The parser's own help and version options would want a Qt application
  // (and add Qt's options to the help); these are plain options.
  FImpl->parser.setApplicationDescription(vcl_qt::ToQString(Description));
  FImpl->parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  FImpl->parser.addOption(QCommandLineOption(QStringList{"h", "help"}, "Show this help and exit."));
  FImpl->parser.addOption(QCommandLineOption(QStringList{"version"}, "Show the version and exit."));
}

TCommandLine::~TCommandLine() = default;

void TCommandLine::AddOption(const AnsiString& Name, const AnsiString& Description,
                             const AnsiString& ValueName) {
  QCommandLineOption option(vcl_qt::ToQString(Name), vcl_qt::ToQString(Description));
  if (!ValueName.empty()) option.setValueName(vcl_qt::ToQString(ValueName));
  FImpl->parser.addOption(option);
}

void TCommandLine::AddArgument(const AnsiString& Name, const AnsiString& Description,
                               const AnsiString& Syntax) {
  FImpl->parser.addPositionalArgument(vcl_qt::ToQString(Name), vcl_qt::ToQString(Description),
                                      vcl_qt::ToQString(Syntax));
}

TCommandLine::TOutcome TCommandLine::Parse(int argc, char** argv) {
  QStringList arguments{vcl_qt::ToQString(FImpl->program)};
  for (int i = 1; i < argc; ++i) arguments << ArgumentText(argv[i]);
  const bool parsed = FImpl->parser.parse(arguments);
  if (FImpl->parser.isSet("help")) return TOutcome::Help;
  if (FImpl->parser.isSet("version")) return TOutcome::Version;
  if (!parsed) {
    FImpl->error = FImpl->parser.errorText();
    return TOutcome::Error;
  }
  return TOutcome::Run;
}

bool TCommandLine::IsSet(const AnsiString& Name) const {
  return FImpl->parser.isSet(vcl_qt::ToQString(Name));
}

AnsiString TCommandLine::Value(const AnsiString& Name) const {
  const QStringList values = FImpl->parser.values(vcl_qt::ToQString(Name));
  return values.isEmpty() ? AnsiString() : ArgumentBytes(values.last());
}

std::vector<AnsiString> TCommandLine::Arguments() const {
  std::vector<AnsiString> result;
  for (const QString& argument : FImpl->parser.positionalArguments())
    result.push_back(ArgumentBytes(argument));
  return result;
}

AnsiString TCommandLine::HelpText() const {
  // Without a Qt application the parser cannot know the program's name and
  // writes a placeholder into the usage line.
  QString text = FImpl->parser.helpText();
  const QString usage = QStringLiteral("Usage: ");
  if (text.startsWith(usage)) {
    const qsizetype nameEnd = text.indexOf(QLatin1Char(' '), usage.size());
    if (nameEnd > 0) text.replace(usage.size(), nameEnd - usage.size(), vcl_qt::ToQString(FImpl->program));
  }
  return vcl_qt::FromQString(text);
}

AnsiString TCommandLine::VersionText() const { return FImpl->program + " " + FImpl->version + "\n"; }

AnsiString TCommandLine::ErrorText() const {
  return FImpl->program + ": " + ArgumentBytes(FImpl->error) + "\nTry '" + FImpl->program +
         " --help' for more information.\n";
}

int TCommandLine::Answer(TOutcome Outcome) const {
  switch (Outcome) {
    case TOutcome::Help: std::fputs(HelpText().c_str(), stdout); return 0;
    case TOutcome::Version: std::fputs(VersionText().c_str(), stdout); return 0;
    case TOutcome::Error: std::fputs(ErrorText().c_str(), stderr); return 2;
    case TOutcome::Run: break;
  }
  return -1;
}
