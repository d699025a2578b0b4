/*
 * Lays out three radio buttons above OK and Cancel and runs them as a modal dialog. Edit ties it
 * together: it checks the caller's choice, shows the form and reads the checked row back. A choice
 * is its row index, 0 to 2.
 */
#include "window/choice_form.h"

#include "window/dialog_frame.h"

namespace {

// A choice a row, the buttons at the bottom right, as in "通信設定".
constexpr int ChoiceLeft = 16;
constexpr int FirstRowTop = 12;
constexpr int RowStep = 26;
constexpr int DialogWidth = 240;
// 12 + 3 * 26 + 10 = 100, which makes the dialog 100 + 25 + 12 = 137 high.
constexpr int ButtonTop = FirstRowTop + TChoiceForm::Choices * RowStep + 10;
constexpr int DialogHeight = ButtonTop + dialog_frame::ButtonHeight + dialog_frame::Margin;

}  // namespace

TChoiceForm::TChoiceForm(TComponent* Owner, const AnsiString& Caption,
                         const std::array<AnsiString, Choices>& ChoiceCaptions)
    : TForm(Owner) {
  dialog_frame::Begin(*this, Caption, DialogWidth, DialogHeight);
  for (int row = 0; row < Choices; ++row) {
    TRadioButton* button = new TRadioButton(this);
    button->SetCaption(ChoiceCaptions[row]);
    button->SetBounds(ChoiceLeft, FirstRowTop + row * RowStep, DialogWidth - 2 * ChoiceLeft, 20);
    button->SetTabOrder(row);
    ChoiceButtons[row] = button;
  }
  // The rows hold tab positions 0 to 2, so OK gets 3 and Cancel 4.
  const dialog_frame::TButtons buttons =
      dialog_frame::AddButtons(*this, DialogWidth, ButtonTop, Choices);
  OkButton = buttons.Ok;
  OkButton->ModalResult = mrOk;
  CancelButton = buttons.Cancel;
}

int TChoiceForm::CheckedChoice() const {
  for (int i = 0; i < Choices; ++i) {
    if (ChoiceButtons[i]->Checked()) return i;
  }
  return 0;  // Check always checks one
}

bool TChoiceForm::Edit(int& Choice) {
  Check(Choice);
  // Choice is left untouched unless OK closed the dialog.
  if (ShowModal() != mrOk) return false;
  Choice = CheckedChoice();
  return true;
}
