/*
 * Builds a modal dialog of three radio buttons with OK and Cancel, and runs it for one choice.
 * EditDialect makes the form, checks the current choice through Load, shows it, and takes the new
 * one from Read only after OK. A button's row is also its TPlotDialect value, so captions, buttons
 * and enum must keep one order.
 */
#include "viewer/dialect_form.h"

#include "viewer/display_texts.h"
#include "viewer/settings_texts.h"
#include "viewer/texts.h"

TDialectForm* DialectForm = nullptr;

namespace {

// A choice a row, the buttons at the bottom right, as in "通信設定".
constexpr int ChoiceLeft = 16;
constexpr int FirstRowTop = 12;
constexpr int RowStep = 26;
constexpr int Rows = 3;
constexpr int DialogWidth = 240;
// 12 + 3 * 26 + 10 = 100, which makes DialogHeight 137.
constexpr int ButtonTop = FirstRowTop + Rows * RowStep + 10;
constexpr int DialogHeight = ButtonTop + 25 + 12;

}  // namespace

TDialectForm::TDialectForm(TComponent* Owner) : TForm(Owner) {
  SetCaption(display_texts::DialectDialogCaption);
  Font()->Name = texts::FontName;
  Font()->SetHeight(-12);
  FontChanged();
  SetBounds(260, 120, DialogWidth + 8, DialogHeight + 27);

  int row = 0;
  for (TRadioButton*& button : DialectButtons) {
    button = new TRadioButton(this);
    button->SetCaption(display_texts::DialectChoices[row]);
    button->SetBounds(ChoiceLeft, FirstRowTop + row * RowStep, DialogWidth - 2 * ChoiceLeft, 20);
    button->SetTabOrder(row);
    ++row;
  }

  OkButton = new TButton(this);
  OkButton->SetCaption(settings_texts::OkCaption);
  // Placed from the right edge: OK starts at 70 and ends at 145, Cancel starts at 153.
  OkButton->SetBounds(DialogWidth - 12 - 75 - 8 - 75, ButtonTop, 75, 25);
  // The loop leaves row at 3, so OK and Cancel come after the choices in tab order.
  OkButton->SetTabOrder(row++);
  OkButton->ModalResult = mrOk;
  OkButton->SetDefault(true);
  CancelButton = new TButton(this);
  CancelButton->SetCaption(settings_texts::CancelCaption);
  CancelButton->SetBounds(DialogWidth - 12 - 75, ButtonTop, 75, 25);
  CancelButton->SetTabOrder(row++);
  CancelButton->ModalResult = mrCancel;
  CancelButton->SetCancel(true);
}

// The value is used as an index unchecked, so it must be 0 to 2.
void TDialectForm::Load(TPlotDialect Dialect) { DialectButtons[Dialect]->SetChecked(true); }

TPlotDialect TDialectForm::Read() const {
  for (int i = 0; i < 3; ++i) {
    if (DialectButtons[i]->Checked()) return static_cast<TPlotDialect>(i);
  }
  return pdPlotix;  // Load always checks one
}

bool EditDialect(TPlotDialect& Dialect) {
  TDialectForm form(nullptr);
  form.Load(Dialect);
  DialectForm = &form;
  const int result = form.ShowModal();
  DialectForm = nullptr;
  if (result != mrOk) return false;
  Dialect = form.Read();
  return true;
}
