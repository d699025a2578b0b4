// The question asked once, when a file that plainly is standard HP-GL is
// displayed (or listened to) while no dialect was ever chosen: draw such
// files in the standard dialect? Two buttons, "標準 HP-GL (自動判別)" (the
// default: Enter) and "本機の方式 (PLOTIX)" (Escape, and closing the
// dialog). The caller saves the answer, so that it is never asked again.
// Asked modally by the display; without waiting while listening, whose
// steps go on reading the port while the question is up.
#pragma once

#include <functional>
#include <memory>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "settings/line_settings.h"

class TDialectQuestion : public TForm {
 public:
  explicit TDialectQuestion(TComponent* Owner);
  ~TDialectQuestion() override;

  TLabel* Question = nullptr;
  TButton* StandardButton = nullptr;  // the default
  TButton* PlotixButton = nullptr;    // Escape

  // Hides a question shown without waiting, unanswered: its answer comes
  // from elsewhere, and Answered is never called.
  void Withdraw();

 private:
  friend std::unique_ptr<TDialectQuestion> ShowDialectQuestion(std::function<void(TDialect)>);
  void Answer(TDialect Dialect);
  std::function<void(TDialect)> FOnAnswer;  // shown without waiting: told once
};

// The question while it is shown; nullptr otherwise.
extern TDialectQuestion* DialectQuestion;

// Asks modally: TDialect::Auto for the standard dialect (files are then
// chosen by their head, as the original's files still draw in theirs),
// TDialect::Plotix for the instrument's.
TDialect AskDialectOfStandardFiles();

// Shows the question and returns at once. Answered is called once, on the
// main thread, from inside the button's click (or the window's closing,
// which answers TDialect::Plotix as Escape does); the question is hidden
// then. The caller keeps the form and deletes it after that call has
// returned, never inside it.
std::unique_ptr<TDialectQuestion> ShowDialectQuestion(std::function<void(TDialect)> Answered);
