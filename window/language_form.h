// The dialog "言語": the window's language, opened from the main window's
// context menu. Its three choices are the system's language, 日本語 and
// English.
#pragma once

#include "settings/line_settings.h"
#include "window/choice_form.h"

class TLanguageForm : public TChoiceForm {
 public:
  explicit TLanguageForm(TComponent* Owner);

  // In the order of TLanguageChoice: auto, ja, en.
  TRadioButton* (&LanguageButtons)[Choices] = ChoiceButtons;

  void Load(TLanguageChoice Language) { Check(Language); }
  TLanguageChoice Read() const { return static_cast<TLanguageChoice>(CheckedChoice()); }
};

// The dialog while it is shown; nullptr otherwise.
extern TLanguageForm* LanguageForm;

// Shows the dialog modally with Language chosen; true when the user
// confirmed, with Language holding the choice.
bool EditLanguage(TLanguageChoice& Language);
