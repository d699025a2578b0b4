#include "platform/vcl/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

#include "platform/vcl/qt_bridge.h"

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
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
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
  return values.isEmpty() ? AnsiString() : vcl_qt::FromQString(values.last());
}

std::vector<AnsiString> TCommandLine::Arguments() const {
  std::vector<AnsiString> result;
  for (const QString& argument : FImpl->parser.positionalArguments())
    result.push_back(vcl_qt::FromQString(argument));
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
  return FImpl->program + ": " + vcl_qt::FromQString(FImpl->error) + "\nTry '" + FImpl->program +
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
