// Test support: answers the modal dialogs that the code under test opens.
//
// Each call queues one answer. Answers are used in order, one for each modal
// dialog or message box as it appears, from inside that dialog's own event
// loop, so a test can run a command that shows a dialog and wait for it to
// return. Needs the Qt application of the class layer (Application->
// Initialize()). Not for the product.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"

namespace modal_answers {

// An open dialog: types this name (a native path) and confirms it.
void ChooseFile(const std::string& nativePath);
// A print dialog: chooses printing to this PDF file (not a printer, even
// when one is the default or has "PDF" in its name) and confirms.
void PrintToPdf(const std::string& nativePath);
// Any dialog or message box: cancels / closes it.
void Cancel();
// A message box: records its text and presses its button.
void Acknowledge(AnsiString* message = nullptr);

// Answers queued and not yet used.
int Pending();
// Dialogs that met an answer meant for another kind; they were cancelled.
int Mismatches();
// Drops the queued answers and the mismatch count.
void Reset();

}  // namespace modal_answers
