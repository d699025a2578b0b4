// A dialog of one choice among three, a radio button a row, OK and
// キャンセル at the bottom right: "描画方式" and "言語" are made of it. OK
// (or Enter) confirms; キャンセル, Escape and closing change nothing.
#pragma once

#include <array>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TChoiceForm : public TForm {
 public:
  static constexpr int Choices = 3;

  // Caption and the buttons' captions, already in the window's language.
  TChoiceForm(TComponent* Owner, const AnsiString& Caption,
              const std::array<AnsiString, Choices>& ChoiceCaptions);

  TRadioButton* ChoiceButtons[Choices] = {};
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  void Check(int Choice) { ChoiceButtons[Choice]->SetChecked(true); }
  int CheckedChoice() const;

  // Shows the dialog modally with Choice checked; true when the user
  // confirmed, with Choice holding theirs.
  bool Edit(int& Choice);
};
