// The command line of a program: its options, --help and --version.
//
// Parsed with Qt's command-line parser, without a Qt application, so that a
// program reads its arguments before it makes any window. The help text has
// the shape that manual-page generators read: a usage line, a description,
// then "Options:" and "Arguments:" with one entry each.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/sysutils.h"

class TCommandLine {
 public:
  // Program is the name in the usage line; Description one or more sentences.
  TCommandLine(const AnsiString& Program, const AnsiString& Version, const AnsiString& Description);
  ~TCommandLine();
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  // An option --Name; with a ValueName it takes a value ("--baud RATE").
  void AddOption(const AnsiString& Name, const AnsiString& Description,
                 const AnsiString& ValueName = AnsiString());
  // A positional argument, shown in the usage line as Syntax ("[FILE]").
  void AddArgument(const AnsiString& Name, const AnsiString& Description, const AnsiString& Syntax);

  enum class TOutcome { Run, Help, Version, Error };
  // Reads argv[1..argc-1]. Help and Version win over an error.
  TOutcome Parse(int argc, char** argv);

  bool IsSet(const AnsiString& Name) const;
  AnsiString Value(const AnsiString& Name) const;  // the last one given
  std::vector<AnsiString> Arguments() const;

  AnsiString HelpText() const;
  AnsiString VersionText() const;  // "<program> <version>\n"
  // After Error: "<program>: <what is wrong>\nTry '<program> --help' ...\n"
  AnsiString ErrorText() const;

  // Writes the answer of Help, Version or Error to standard output (Help,
  // Version) or standard error (Error) and returns the exit status: 0, or 2
  // for a usage error; -1 for Run, which writes nothing.
  int Answer(TOutcome Outcome) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};
