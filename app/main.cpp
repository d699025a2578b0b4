// The program block: start the application, create the main window, run the
// message loop until the window is closed.
#include "app/first_start.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "viewer/main_form.h"

int main() {
  Application->Initialize();
  PrepareFirstStart();
  Application->CreateForm(Form1);
  Application->Run();
  // The serial component's threads free themselves a moment after its port
  // closed; let them finish before the process goes.
  TThread::WaitForSelfFreeingThreads();
  return 0;
}
