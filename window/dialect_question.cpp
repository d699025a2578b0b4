/*
 * Asks one two-button question in two ways. AskDialectOfStandardFiles blocks and reads the answer
 * from the modal result; ShowDialectQuestion returns at once and hands the answer to a callback.
 * FOnAnswer tells the two apart: it is empty in the modal case, which makes Answer do nothing.
 * DialectQuestion points at the form while the question is up.
 */
#include "window/dialect_question.h"

#include <utility>

#include "window/dialog_frame.h"
#include "window/display_texts.h"

TDialectQuestion* DialectQuestion = nullptr;

namespace {

constexpr int DialogWidth = 520;
constexpr int QuestionHeight = 64;
constexpr int ButtonWidth = 210;
// 12 + 64 + 12 = 88, which makes the dialog 88 + 25 + 12 = 125 high.
constexpr int ButtonTop = dialog_frame::Margin + QuestionHeight + 12;
constexpr int DialogHeight = ButtonTop + dialog_frame::ButtonHeight + dialog_frame::Margin;

}  // namespace

TDialectQuestion::TDialectQuestion(TComponent* Owner) : TForm(Owner) {
  dialog_frame::Begin(*this, display_texts::Tr(display_texts::DialectDialogCaption), DialogWidth,
                      DialogHeight);
  Question = new TLabel(this);
  Question->SetAutoSize(false);
  Question->SetCaption(display_texts::Tr(display_texts::StandardFileQuestion));
  Question->SetBounds(dialog_frame::Margin, dialog_frame::Margin,
                      DialogWidth - 2 * dialog_frame::Margin, QuestionHeight);

  StandardButton = new TButton(this);
  StandardButton->SetCaption(display_texts::Tr(display_texts::StandardFileAnswerStandard));
  // Left edge 520 - 12 - 2 * 210 - 8 = 80; the other button starts at 298, 8 to the right of this
  // one's end.
  StandardButton->SetBounds(DialogWidth - dialog_frame::Margin - 2 * ButtonWidth - 8, ButtonTop,
                            ButtonWidth, dialog_frame::ButtonHeight);
  StandardButton->SetTabOrder(0);
  StandardButton->SetDefault(true);
  StandardButton->ModalResult = mrOk;

  PlotixButton = new TButton(this);
  PlotixButton->SetCaption(display_texts::Tr(display_texts::StandardFileAnswerPlotix));
  PlotixButton->SetBounds(DialogWidth - dialog_frame::Margin - ButtonWidth, ButtonTop, ButtonWidth,
                          dialog_frame::ButtonHeight);
  PlotixButton->SetTabOrder(1);
  PlotixButton->SetCancel(true);
  PlotixButton->ModalResult = mrCancel;

  StandardButton->OnClick = [this](TComponent*) { Answer(TDialect::Auto); };
  PlotixButton->OnClick = [this](TComponent*) { Answer(TDialect::Plotix); };
  // Closing the window counts as the instrument's dialect; the bool is not touched, so the close
  // itself goes on.
  OnCloseQuery = [this](TComponent*, bool&) { Answer(TDialect::Plotix); };
}

TDialectQuestion::~TDialectQuestion() {
  // Compared first, as the pointer may by now belong to another question.
  if (DialectQuestion == this) DialectQuestion = nullptr;
}

void TDialectQuestion::Answer(TDialect Dialect) {
  // Asked modally, ShowModal's result is the answer.
  if (!FOnAnswer) return;
  // Emptied before the call, so a second click or a close that follows finds no callback and the
  // answer is told once. The local copy keeps the function alive while it runs.
  const std::function<void(TDialect)> answered = std::exchange(FOnAnswer, nullptr);
  Hide();
  if (DialectQuestion == this) DialectQuestion = nullptr;
  answered(Dialect);
}

void TDialectQuestion::Withdraw() {
  // Dropped before hiding, so nothing that happens from here on can still send an answer.
  FOnAnswer = nullptr;
  Hide();
  if (DialectQuestion == this) DialectQuestion = nullptr;
}

std::unique_ptr<TDialectQuestion> ShowDialectQuestion(std::function<void(TDialect)> Answered) {
  auto form = std::make_unique<TDialectQuestion>(nullptr);
  // Set before Show, so that no click can meet an empty callback.
  form->FOnAnswer = std::move(Answered);
  DialectQuestion = form.get();
  form->Show();
  return form;
}

TDialect AskDialectOfStandardFiles() {
  TDialectQuestion form(nullptr);
  DialectQuestion = &form;
  const int result = form.ShowModal();
  DialectQuestion = nullptr;
  // Every result other than mrOk, closing included, means the instrument's dialect.
  return result == mrOk ? TDialect::Auto : TDialect::Plotix;
}
