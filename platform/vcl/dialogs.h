// Common dialogs: choosing a file to open or a name to save under, and
// choosing a printer.
//
// Both are Qt's own dialogs (not the desktop's), shown modally by Execute.
#pragma once

#include "platform/vcl/classes.h"
#include "platform/vcl/sysutils.h"

enum TOpenOption {
  ofReadOnly = 1 << 0,
  ofOverwritePrompt = 1 << 1,
  ofHideReadOnly = 1 << 2,
  ofPathMustExist = 1 << 11,
  ofFileMustExist = 1 << 12,
  ofEnableSizing = 1 << 20,
};
using TOpenOptions = int;

// Lets the user choose a file. Without ofFileMustExist a name that does not
// exist may be typed and is accepted.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  // "description|pattern|description|pattern..."; patterns within one entry
  // are separated by ';' ("*.HPG;*.PLT").
  AnsiString Filter;
  // The folder shown first: a DOS path (mapped through the prefix) or a
  // native one. A folder that does not exist leaves the choice to the dialog.
  AnsiString InitialDir;
  // After a confirmed Execute: the chosen file as a native absolute path,
  // the file system's name unchanged. Set beforehand, it is the name
  // proposed. Qt's dialog cannot show a name that is not UTF-8: such a
  // folder is not shown first (the dialog chooses), and such a file cannot
  // be chosen, though the run-time library opens it by name.
  AnsiString FileName;
  AnsiString Title;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
  // The filter entry shown first, counted from 1; after a confirmed Execute,
  // the one the user last chose.
  int FilterIndex = 1;
  // Without a leading dot ("png"): given to a name typed without an
  // extension; in a save dialog the chosen filter's extension (its first
  // pattern "*.ext") comes before it.
  AnsiString DefaultExt;

  // Modal. True when the user confirmed a file; false (FileName unchanged)
  // when cancelled.
  virtual bool Execute();
};

// Lets the user choose a name to save under: an existing file or a new name
// in a folder that exists. With ofOverwritePrompt the dialog asks before it
// accepts an existing file.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
  bool Execute() override;
};

// Lets the user choose a printer (the CUPS printers, or printing to a PDF
// file) and its settings. The choice applies to Printer().
class TPrintDialog : public TComponent {
 public:
  explicit TPrintDialog(TComponent* owner) : TComponent(owner) {}
  bool Execute();
};

// A modal message box with the text and an OK button, titled like the
// application's other boxes. Without a Qt GUI application (or off its
// thread) the text goes to standard error instead.
void ShowMessage(const AnsiString& Text);

// A modal question with the buttons Yes and No, No being the default, titled
// like ShowMessage's boxes. True only when the user pressed Yes; closing the
// box is No. Without a Qt GUI application (or off its thread) the text goes
// to standard error and the answer is No.
bool ConfirmMessage(const AnsiString& Text);
