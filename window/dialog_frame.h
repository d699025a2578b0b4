// What the window's dialogs share: the window's font, their place on the
// screen, and OK and Cancel at the bottom right.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace dialog_frame {

// The space kept around the controls, and the size of a button.
inline constexpr int Margin = 12;
inline constexpr int ButtonWidth = 75;
inline constexpr int ButtonHeight = 25;

// Gives the dialog its caption and the window's font, and a client area of
// Width x Height.
void Begin(TForm& Form, const AnsiString& Caption, int Width, int Height);

struct TButtons {
  TButton* Ok = nullptr;      // the default: Enter presses it
  TButton* Cancel = nullptr;  // closes with mrCancel; Escape presses it
};

// OK and キャンセル side by side at the bottom right of a client area Width
// wide, their tops at Top, next in the tab order from TabOrder on. What OK
// does is the caller's (a ModalResult or an OnClick).
TButtons AddButtons(TForm& Form, int Width, int Top, int TabOrder);

}  // namespace dialog_frame
