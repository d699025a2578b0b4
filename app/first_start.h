// The first start on a fresh prefix.
//
// The original system's installer made the capture folder c:\plotix; a
// Linux installation has no such step, so the tool makes it (and the
// prefix's drive C: and port links folder) each time it starts, when they
// are missing. A capture can then succeed on the first run.
#pragma once

#include <string>

// Makes the folders. Returns an empty text when they exist afterwards; else
// a message that says where captures go and why the folder could not be
// made, which has already been written to standard error and shown in a
// message box (when a Qt application runs). The window starts either way.
std::string PrepareFirstStart();
