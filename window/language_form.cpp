#include "window/language_form.h"

#include "window/dialog_frame.h"
#include "window/texts.h"

TLanguageForm* LanguageForm = nullptr;

namespace {

// A choice a row, the buttons at the bottom right, as in "描画方式".
constexpr int ChoiceLeft = 16;
constexpr int FirstRowTop = 12;
constexpr int RowStep = 26;
constexpr int Rows = 3;
constexpr int DialogWidth = 240;
constexpr int ButtonTop = FirstRowTop + Rows * RowStep + 10;
constexpr int DialogHeight = ButtonTop + dialog_frame::ButtonHeight + dialog_frame::Margin;

}  // namespace

TLanguageForm::TLanguageForm(TComponent* Owner) : TForm(Owner) {
  dialog_frame::Begin(*this, texts::Tr(texts::LanguageDialogCaption), DialogWidth, DialogHeight);
  int row = 0;
  for (TRadioButton*& button : LanguageButtons) {
    button = new TRadioButton(this);
    button->SetCaption(texts::Tr(texts::LanguageChoices[row]));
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

void TLanguageForm::Load(TLanguageChoice Language) { LanguageButtons[Language]->SetChecked(true); }

TLanguageChoice TLanguageForm::Read() const {
  for (int i = 0; i < 3; ++i) {
    if (LanguageButtons[i]->Checked()) return static_cast<TLanguageChoice>(i);
  }
  return lcAuto;  // Load always checks one
}

bool EditLanguage(TLanguageChoice& Language) {
  TLanguageForm form(nullptr);
  form.Load(Language);
  LanguageForm = &form;
  const int result = form.ShowModal();
  LanguageForm = nullptr;
  if (result != mrOk) return false;
  Language = form.Read();
  return true;
}
