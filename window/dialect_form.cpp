/*
 * Fills the three-row choice dialog with the dialect captions and converts between TDialect and
 * row index by a plain cast, so the enumerators, the captions and the rows must keep one order.
 */
#include "window/dialect_form.h"

#include "window/display_texts.h"

TDialectForm* DialectForm = nullptr;

TDialectForm::TDialectForm(TComponent* Owner)
    : TChoiceForm(Owner, display_texts::Tr(display_texts::DialectDialogCaption),
                  {display_texts::Tr(display_texts::DialectChoices[0]),
                   display_texts::Tr(display_texts::DialectChoices[1]),
                   display_texts::Tr(display_texts::DialectChoices[2])}) {}

bool EditDialect(TDialect& Dialect) {
  TDialectForm form(nullptr);
  DialectForm = &form;
  int choice = static_cast<int>(Dialect);
  const bool confirmed = form.Edit(choice);
  DialectForm = nullptr;
  // Written only after OK; otherwise the caller's dialect stays.
  if (confirmed) Dialect = static_cast<TDialect>(choice);
  return confirmed;
}
