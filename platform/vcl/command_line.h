// The command line of a program: its options, --help and --version. Every
// program of the tool reads its command line here, so that all of them take
// options alike: "--name value" and "--name=value", one-letter aliases,
// "--" before arguments that begin with a dash, "-" as an argument.
//
// Parsed with Qt's command-line parser, without a Qt application, so that a
// program reads its arguments before it makes any window. The help text has
// the shape that manual-page generators read: the usage lines, a description,
// then "Options:" and "Arguments:" with one entry each, then the epilogue.
//
// An option's value never holds a line break: such a value is a usage error
// that names the option (a value is one line of a settings file, a port's
// name, a number). Options whose value is a file or folder name, which may
// hold any byte but NUL, say so with AcceptLineBreaks.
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

  // An option --Name; with a ValueName it takes a value ("--baud RATE"); a
  // ShortName ("j") is a one-letter alias for it ("-j 4").
  void AddOption(const AnsiString& Name, const AnsiString& Description,
                 const AnsiString& ValueName = AnsiString(),
                 const AnsiString& ShortName = AnsiString());
  // The option --Name takes a file or folder name: its value may hold line
  // breaks.
  void AcceptLineBreaks(const AnsiString& Name);
  // A positional argument, shown in the usage line as Syntax ("[FILE]").
  void AddArgument(const AnsiString& Name, const AnsiString& Description, const AnsiString& Syntax);
  // A further way to call the program, shown as "  or:  <program> <Syntax>"
  // under the usage line.
  void AddUsage(const AnsiString& Syntax);
  // Paragraphs shown after the options and arguments (notes, exit status).
  void SetEpilogue(const AnsiString& Text);

  enum class TOutcome { Run, Help, Version, Error };
  // Reads argv[1..argc-1]. Help and Version win over an error.
  TOutcome Parse(int argc, char** argv);

  bool IsSet(const AnsiString& Name) const;
  AnsiString Value(const AnsiString& Name) const;  // the last one given
  std::vector<AnsiString> Values(const AnsiString& Name) const;  // every one, in order
  std::vector<AnsiString> Arguments() const;
  // Every option given, in the order given, by its long name, with its
  // value (empty for an option without one). For options whose order
  // matters among each other.
  struct TGivenOption {
    AnsiString Name;
    AnsiString Value;
  };
  std::vector<TGivenOption> Given() const;

  AnsiString HelpText() const;
  AnsiString VersionText() const;  // "<program> <version>\n"
  // After Error: what is wrong ("unknown option --colour").
  AnsiString Error() const;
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
