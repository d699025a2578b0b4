#include "window/dialect_form.h"

#include "window/dialog_frame.h"
#include "window/display_texts.h"

TDialectForm* DialectForm = nullptr;

namespace {

// A choice a row, the buttons at the bottom right, as in "通信設定".
constexpr int ChoiceLeft = 16;
constexpr int FirstRowTop = 12;
constexpr int RowStep = 26;
constexpr int Rows = 3;
constexpr int DialogWidth = 240;
constexpr int ButtonTop = FirstRowTop + Rows * RowStep + 10;
constexpr int DialogHeight = ButtonTop + dialog_frame::ButtonHeight + dialog_frame::Margin;

}  // namespace

TDialectForm::TDialectForm(TComponent* Owner) : TForm(Owner) {
  dialog_frame::Begin(*this, display_texts::Tr(display_texts::DialectDialogCaption), DialogWidth,
                      DialogHeight);

  int row = 0;
  for (TRadioButton*& button : DialectButtons) {
    button = new TRadioButton(this);
    button->SetCaption(display_texts::Tr(display_texts::DialectChoices[row]));
    button->SetBounds(ChoiceLeft, FirstRowTop + row * RowStep, DialogWidth - 2 * ChoiceLeft, 20);
    button->SetTabOrder(row);
    ++row;
  }

  const dialog_frame::TButtons buttons =
      dialog_frame::AddButtons(*this, DialogWidth, ButtonTop, row);
  OkButton = buttons.Ok;
  OkButton->ModalResult = mrOk;
  CancelButton = buttons.Cancel;
}

void TDialectForm::Load(TDialect Dialect) { Button(Dialect)->SetChecked(true); }

TDialect TDialectForm::Read() const {
  for (int i = 0; i < 3; ++i) {
    if (DialectButtons[i]->Checked()) return static_cast<TDialect>(i);
  }
  return TDialect::Plotix;  // Load always checks one
}

bool EditDialect(TDialect& Dialect) {
  TDialectForm form(nullptr);
  form.Load(Dialect);
  DialectForm = &form;
  const int result = form.ShowModal();
  DialectForm = nullptr;
  if (result != mrOk) return false;
  Dialect = form.Read();
  return true;
}
