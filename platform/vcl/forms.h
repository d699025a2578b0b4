// The application object, forms and their controls (filled in by the class
// layer). Only the part that the serial component relies on is fixed here.
#pragma once

#include "platform/vcl/sysutils.h"

class TApplication {
 public:
  // Handles every pending message of the calling thread: the win32 layer's
  // sent and posted messages, and, where a Qt application exists, its events
  // (repaints, clicks). Returns when nothing is pending.
  void ProcessMessages();
};

extern TApplication* Application;
