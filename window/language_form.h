// The dialog "言語": the window's language, as a form of its own opened
// from the main window's context menu. Three radio buttons, the system's
// language, 日本語 and English; OK (or Enter) confirms, Cancel, Escape and
// closing change nothing.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "settings/line_settings.h"

class TLanguageForm : public TForm {
 public:
  explicit TLanguageForm(TComponent* Owner);

  // In the order of TLanguageChoice: auto, ja, en.
  TRadioButton* LanguageButtons[3] = {};
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  void Load(TLanguageChoice Language);
  TLanguageChoice Read() const;
};

// The dialog while it is shown; nullptr otherwise.
extern TLanguageForm* LanguageForm;

// Shows the dialog modally with Language chosen; true when the user
// confirmed, with Language holding the choice.
bool EditLanguage(TLanguageChoice& Language);
