// The dialog "描画方式": which HP-GL dialect the files are drawn in, opened
// from the main window's context menu. Its three choices are "本機
// (PLOTIX)", "標準 HP-GL" and "自動判別".
#pragma once

#include "settings/line_settings.h"
#include "window/choice_form.h"

class TDialectForm : public TChoiceForm {
 public:
  explicit TDialectForm(TComponent* Owner);

  // In the order of TDialect: plotix, standard, auto.
  TRadioButton* (&DialectButtons)[Choices] = ChoiceButtons;
  TRadioButton* Button(TDialect Dialect) const { return ChoiceButtons[static_cast<int>(Dialect)]; }

  void Load(TDialect Dialect) { Check(static_cast<int>(Dialect)); }
  TDialect Read() const { return static_cast<TDialect>(CheckedChoice()); }
};

// The dialog while it is shown; nullptr otherwise.
extern TDialectForm* DialectForm;

// Shows the dialog modally with Dialect chosen; true when the user
// confirmed, with Dialect holding the choice.
bool EditDialect(TDialect& Dialect);
