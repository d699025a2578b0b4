/*
 * Fills a three-choice dialog with the language names and runs it for one edit, with LanguageForm
 * pointing at it meanwhile.
 */
#include "window/language_form.h"

#include "window/texts.h"

TLanguageForm* LanguageForm = nullptr;

TLanguageForm::TLanguageForm(TComponent* Owner)
    : TChoiceForm(Owner, texts::Tr(texts::LanguageDialogCaption),
                  {texts::Tr(texts::LanguageChoices[0]), texts::Tr(texts::LanguageChoices[1]),
                   texts::Tr(texts::LanguageChoices[2])}) {}

bool EditLanguage(TLanguageChoice& Language) {
  TLanguageForm form(nullptr);
  LanguageForm = &form;
  int choice = Language;
  const bool confirmed = form.Edit(choice);
  LanguageForm = nullptr;
  // Edit works on the int copy, so Language stays untouched unless confirmed.
  if (confirmed) Language = static_cast<TLanguageChoice>(choice);
  return confirmed;
}
