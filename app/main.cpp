// The program block: read the command line, start the application, create the
// main window, run the message loop until the window is closed.
#include <cstdio>

#include "app/first_start.h"
#include "platform/vcl/command_line.h"
#include "platform/vcl/display_check.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "plotix_version.h"
#include "viewer/main_form.h"

namespace {

constexpr char Description[] =
    "Captures HP-GL plots from an instrument on a serial port into time-stamped .HPG\n"
    "files, displays them, prints them and clears the drawing. The window's four\n"
    "buttons do this; the captures go to c:\\plotix in the prefix (PLOTIX_PREFIX,\n"
    "default ~/.plotix).";

}  // namespace

int main(int argc, char** argv) {
  TCommandLine commandLine("plotix-disp", PlotixVersion, Description);
  const TCommandLine::TOutcome outcome = commandLine.Parse(argc, argv);
  if (outcome != TCommandLine::TOutcome::Run) return commandLine.Answer(outcome);

  AnsiString noDisplay;
  if (!DisplayAvailable(noDisplay)) {
    std::fprintf(stderr, "plotix-disp: %s\n", noDisplay.c_str());
    return 1;
  }

  Application->Initialize();
  PrepareFirstStart();
  Application->CreateForm(Form1);
  Application->Run();
  // The serial component's threads free themselves a moment after its port
  // closed; let them finish before the process goes.
  TThread::WaitForSelfFreeingThreads();
  return 0;
}
