#include "platform/vcl/command_line.h"

#include <QCommandLineParser>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "platform/vcl/qt_bridge.h"

namespace {

// Arguments reach the parser as Latin-1, one character per byte, and leave it
// the same way: a name that is no UTF-8 comes back byte for byte. Option names
// are ASCII, which Latin-1 leaves as they are.
QString FromArgument(const char* argument) { return QString::fromLatin1(argument); }
AnsiString ToArgument(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

struct TCommandLine::Impl {
  AnsiString program;
  AnsiString version;
  QCommandLineParser parser;
  AnsiString error;
  std::vector<AnsiString> usages;  // the further usage lines
  AnsiString epilogue;
  QHash<QString, QString> longNames;  // every name of an option -> its long name
  QHash<QString, bool> takesValue;    // by long name
  QSet<QString> nameValued;           // long names whose values may hold line breaks

  // The usage lines and the epilogue that Qt's help text has no place for;
  // without a Qt application it cannot know the program's name either.
  QString Help() const {
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    if (!text.startsWith(usage)) return text;
    const qsizetype nameEnd = text.indexOf(QLatin1Char(' '), usage.size());
    if (nameEnd > 0) text.replace(usage.size(), nameEnd - usage.size(), vcl_qt::ToQString(program));
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    for (const AnsiString& syntax : usages) {
      const QString line = QStringLiteral("\n  or:  ") + vcl_qt::ToQString(program + " " + syntax);
      text.insert(lineEnd, line);
      lineEnd += line.size();
    }
    if (!epilogue.empty()) text += QLatin1Char('\n') + vcl_qt::ToQString(epilogue);
    return text;
  }

  // The first fault of a command line that Qt's parser could not read, in
  // the words the tool's programs use.
  AnsiString Fault() const {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const AnsiString name = ToArgument(unknown.front());
      return (name.size() == 1 ? "unknown option -" : "unknown option --") + name;
    }
    return ToArgument(parser.errorText());
  }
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
  FImpl->longNames = {{"h", "help"}, {"help", "help"}, {"version", "version"}};
}

TCommandLine::~TCommandLine() = default;

void TCommandLine::AddOption(const AnsiString& Name, const AnsiString& Description,
                             const AnsiString& ValueName, const AnsiString& ShortName) {
  const QString name = vcl_qt::ToQString(Name);
  QStringList names{name};
  if (!ShortName.empty()) names.prepend(vcl_qt::ToQString(ShortName));
  QCommandLineOption option(names, vcl_qt::ToQString(Description));
  if (!ValueName.empty()) option.setValueName(vcl_qt::ToQString(ValueName));
  FImpl->parser.addOption(option);
  for (const QString& alias : names) FImpl->longNames.insert(alias, name);
  FImpl->takesValue.insert(name, !ValueName.empty());
}

void TCommandLine::AcceptLineBreaks(const AnsiString& Name) {
  FImpl->nameValued.insert(vcl_qt::ToQString(Name));
}

void TCommandLine::AddArgument(const AnsiString& Name, const AnsiString& Description,
                               const AnsiString& Syntax) {
  FImpl->parser.addPositionalArgument(vcl_qt::ToQString(Name), vcl_qt::ToQString(Description),
                                      vcl_qt::ToQString(Syntax));
}

void TCommandLine::AddUsage(const AnsiString& Syntax) { FImpl->usages.push_back(Syntax); }

void TCommandLine::SetEpilogue(const AnsiString& Text) { FImpl->epilogue = Text; }

TCommandLine::TOutcome TCommandLine::Parse(int argc, char** argv) {
  QStringList arguments{vcl_qt::ToQString(FImpl->program)};
  for (int i = 1; i < argc; ++i) arguments << FromArgument(argv[i]);
  const bool parsed = FImpl->parser.parse(arguments);
  if (FImpl->parser.isSet("help")) return TOutcome::Help;
  if (FImpl->parser.isSet("version")) return TOutcome::Version;
  if (!parsed) {
    FImpl->error = FImpl->Fault();
    return TOutcome::Error;
  }
  // The rest of a value after a line break would be read as more lines (of
  // the settings file, say) or be cut off unseen.
  for (const TGivenOption& given : Given()) {
    if (given.Value.find_first_of("\r\n") != AnsiString::npos &&
        !FImpl->nameValued.contains(vcl_qt::ToQString(given.Name))) {
      FImpl->error = "--" + given.Name + ": the value holds a line break";
      return TOutcome::Error;
    }
  }
  return TOutcome::Run;
}

bool TCommandLine::IsSet(const AnsiString& Name) const {
  return FImpl->parser.isSet(vcl_qt::ToQString(Name));
}

AnsiString TCommandLine::Value(const AnsiString& Name) const {
  const QStringList values = FImpl->parser.values(vcl_qt::ToQString(Name));
  return values.isEmpty() ? AnsiString() : ToArgument(values.last());
}

std::vector<AnsiString> TCommandLine::Values(const AnsiString& Name) const {
  std::vector<AnsiString> result;
  for (const QString& value : FImpl->parser.values(vcl_qt::ToQString(Name)))
    result.push_back(ToArgument(value));
  return result;
}

std::vector<AnsiString> TCommandLine::Arguments() const {
  std::vector<AnsiString> result;
  for (const QString& argument : FImpl->parser.positionalArguments())
    result.push_back(ToArgument(argument));
  return result;
}

std::vector<TCommandLine::TGivenOption> TCommandLine::Given() const {
  // The parser keeps the names in the order given and each option's values
  // in order: the k-th time an option with a value appears, it has its k-th
  // value.
  std::vector<TGivenOption> given;
  QHash<QString, int> seen;
  for (const QString& name : FImpl->parser.optionNames()) {
    const QString longName = FImpl->longNames.value(name, name);
    TGivenOption option{ToArgument(longName), AnsiString()};
    if (FImpl->takesValue.value(longName, false)) {
      const QStringList values = FImpl->parser.values(longName);
      const int index = seen[longName]++;
      if (index < values.size()) option.Value = ToArgument(values[index]);
    }
    given.push_back(option);
  }
  return given;
}

AnsiString TCommandLine::HelpText() const { return vcl_qt::FromQString(FImpl->Help()); }

AnsiString TCommandLine::VersionText() const { return FImpl->program + " " + FImpl->version + "\n"; }

AnsiString TCommandLine::Error() const { return FImpl->error; }

AnsiString TCommandLine::ErrorText() const {
  return FImpl->program + ": " + Error() + "\nTry '" + FImpl->program +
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
