// The question asked once, when a file that plainly is standard HP-GL is
// displayed (or listened to) while no dialect was ever chosen: draw such
// files in the standard dialect? Two buttons, "標準 HP-GL (自動判別)" (the
// default: Enter) and "本機の方式 (PLOTIX)" (Escape, and closing the
// dialog). The caller saves the answer, so that it is never asked again.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "settings/line_settings.h"

class TDialectQuestion : public TForm {
 public:
  explicit TDialectQuestion(TComponent* Owner);

  TLabel* Question = nullptr;
  TButton* StandardButton = nullptr;  // the default
  TButton* PlotixButton = nullptr;    // Escape
};

// The question while it is shown; nullptr otherwise.
extern TDialectQuestion* DialectQuestion;

// Asks modally: TDialect::Auto for the standard dialect (files are then
// chosen by their head, as the original's files still draw in theirs),
// TDialect::Plotix for the instrument's.
TDialect AskDialectOfStandardFiles();
