// The dialog "描画方式": which HP-GL dialect the files are drawn in, as a
// form of its own opened from the main window's context menu. Three radio
// buttons, "本機 (PLOTIX)", "標準 HP-GL" and "自動判別"; OK (or Enter)
// confirms, キャンセル, Escape and closing change nothing.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "settings/line_settings.h"

class TDialectForm : public TForm {
 public:
  explicit TDialectForm(TComponent* Owner);

  // In the order of TDialect: plotix, standard, auto.
  TRadioButton* DialectButtons[3] = {};
  TRadioButton* Button(TDialect Dialect) const { return DialectButtons[static_cast<int>(Dialect)]; }
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  void Load(TDialect Dialect);
  TDialect Read() const;
};

// The dialog while it is shown; nullptr otherwise.
extern TDialectForm* DialectForm;

// Shows the dialog modally with Dialect chosen; true when the user
// confirmed, with Dialect holding the choice.
bool EditDialect(TDialect& Dialect);
