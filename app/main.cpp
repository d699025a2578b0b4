// The program block: read the command line, start the application, create the
// main window, run the message loop until the window is closed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/first_start.h"
#include "platform/vcl/command_line.h"
#include "platform/vcl/display_check.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/shell_quote.h"
#include "platform/vcl/thread.h"
#include "platform/win32/serial_devices.h"
#include "plotix_version.h"
#include "settings/line_settings.h"
#include "window/language.h"
#include "window/main_form.h"

namespace {

constexpr char Description[] =
    "Captures HP-GL plots from an instrument on a serial port into time-stamped .HPG\n"
    "files, displays them, prints them and clears the drawing. The window's four\n"
    "buttons do this; the captures go to c:\\plotix in the prefix (PLOTIX_PREFIX,\n"
    "default ~/.plotix). The line settings are kept in plotix-disp.ini in the\n"
    "prefix and changed in the window's context menu (Ctrl+L); the options below\n"
    "override them for one run without changing the file.";

// One port a line; a name with a line break in it is quoted as the shell
// would, so that every line is one port.
int ListPorts() {
  for (const std::string& port : serial_devices::ListPorts()) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(port, error);
    if (error) {
      std::printf("%s\n", ShellQuoted(port).c_str());
    } else {
      const auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(port).parent_path() / target, error);
      std::printf("%s -> %s\n", ShellQuoted(port).c_str(), ShellQuoted(resolved.string()).c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine commandLine("plotix-disp", PlotixVersion, Description);
  for (const TSettingKey& key : SettingKeys()) {
    commandLine.AddOption(key.Option, key.Description, key.ValueName);
  }
  commandLine.AddOption("list-ports", "List the serial ports present and exit.");
  commandLine.AddOption(
      "listen",
      "Listen on the port from the start: each plot the instrument sends is "
      "stored in a file of its own and displayed (the context menu's item, Ctrl+R).");
  commandLine.AddArgument("FILE", "An HP-GL file to display at start.", "[FILE]");
  TCommandLine::TOutcome outcome = commandLine.Parse(argc, argv);
  if (outcome == TCommandLine::TOutcome::Run && commandLine.Arguments().size() > 1) {
    std::fprintf(stderr, "plotix-disp: one file at most\nTry 'plotix-disp --help' for more information.\n");
    return 2;
  }
  if (outcome != TCommandLine::TOutcome::Run) return commandLine.Answer(outcome);

  TLineOverrides overrides;
  for (const TSettingKey& key : SettingKeys()) {
    if (!commandLine.IsSet(key.Option)) continue;
    AnsiString error;
    if (!SetLineOverride(overrides, key.Key, commandLine.Value(key.Option), error)) {
      std::fprintf(stderr,
                   "plotix-disp: --%s: %s\nTry 'plotix-disp --help' for more information.\n",
                   key.Option, error.c_str());
      return 2;
    }
  }
  if (commandLine.IsSet("list-ports")) return ListPorts();

  AnsiString noDisplay;
  if (!DisplayAvailable(noDisplay)) {
    std::fprintf(stderr, "plotix-disp: %s\n", noDisplay.c_str());
    return 1;
  }

  // The window's language: --language, else the settings file's (what of it
  // can be read; the window tells of a damaged file), else the locale's.
  TLineSettings settings = LoadLineSettings().Read;
  overrides.ApplyTo(settings);
  UseLanguage(settings.Language);

  // The menu entry's name (packaging/org.plotix.Disp.desktop).
  Application->SetDesktopFileName("org.plotix.Disp");
  Application->Initialize();
  PrepareFirstStart();
  Application->CreateForm(Form1);
  Form1->LineOverrides = overrides;
  Form1->ApplyDisplaySettings();  // --fit
  if (!commandLine.Arguments().empty()) {
    // As "データ表示" would show it; an error is shown and the window opens.
    try {
      Form1->DisplayPlotFile(std::filesystem::absolute(commandLine.Arguments().front()).lexically_normal().string());
    } catch (...) {
      Application->HandleException(Form1);
    }
  }
  if (commandLine.IsSet("listen")) {
    // A port that cannot open is shown; the window opens all the same.
    try {
      Form1->StartListening();
    } catch (...) {
      Application->HandleException(Form1);
    }
  }
  Application->Run();
  // The serial component's threads free themselves a moment after its port
  // closed; let them finish, without that moment, before the process goes
  // (a signal's end is due within a second).
  TThread::EndPauses();
  TThread::WaitForSelfFreeingThreads();
  return 0;
}
