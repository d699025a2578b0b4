/*
 * Gives dialogs a common look: Begin sets caption, font and size, and AddButtons places OK and
 * Cancel from the right edge of the same client width. OK comes back without a ModalResult, so it
 * closes nothing until the caller sets one or handles its click.
 */
#include "window/dialog_frame.h"

#include "settings/settings_texts.h"
#include "window/texts.h"

namespace dialog_frame {

void Begin(TForm& Form, const AnsiString& Caption, int Width, int Height) {
  Form.SetCaption(Caption);
  Form.Font()->Name = texts::FontName;
  Form.Font()->SetHeight(-12);
  Form.FontChanged();
  // The frame's border and title bar around the client area.
  Form.SetBounds(260, 120, Width + 8, Height + 27);
}

TButtons AddButtons(TForm& Form, int Width, int Top, int TabOrder) {
  TButtons buttons;
  buttons.Ok = new TButton(&Form);
  buttons.Ok->SetCaption(settings_texts::Tr(settings_texts::OkCaption));
  // For a width of 240, OK starts at 240 - 12 - 75 - 8 - 75 = 70 and Cancel at 153.
  buttons.Ok->SetBounds(Width - Margin - ButtonWidth - 8 - ButtonWidth, Top, ButtonWidth,
                        ButtonHeight);
  buttons.Ok->SetTabOrder(TabOrder);
  buttons.Ok->SetDefault(true);
  buttons.Cancel = new TButton(&Form);
  buttons.Cancel->SetCaption(settings_texts::Tr(settings_texts::CancelCaption));
  buttons.Cancel->SetBounds(Width - Margin - ButtonWidth, Top, ButtonWidth, ButtonHeight);
  buttons.Cancel->SetTabOrder(TabOrder + 1);
  buttons.Cancel->ModalResult = mrCancel;
  buttons.Cancel->SetCancel(true);
  return buttons;
}

}  // namespace dialog_frame
