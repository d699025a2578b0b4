// Whether a window can be shown at all, asked before the Qt application is
// made: without a display Qt would abort the program with its plugin message.
#pragma once

#include "platform/vcl/sysutils.h"

// True when the platform Qt will choose has something to show windows on:
// a non-window platform named in QT_QPA_PLATFORM (offscreen, vnc, ...), a
// Wayland socket (when Qt has its Wayland plugin), or an X display whose
// local socket accepts a connection (a remote "host:N" display is trusted).
// Otherwise false, with the reason in one line.
bool DisplayAvailable(AnsiString& Reason);
