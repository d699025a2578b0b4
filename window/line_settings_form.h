// The dialog "通信設定": the line settings as a form of its own, opened from
// the main window's context menu. OK (or Enter) checks every value and keeps
// the dialog open with a message when one is wrong; Cancel, Escape and
// closing change nothing. Settings the dialog does not show pass through.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/inputctrls.h"
#include "platform/vcl/stdctrls.h"
#include "settings/line_settings.h"

class TLineSettingsForm : public TForm {
 public:
  explicit TLineSettingsForm(TComponent* Owner);

  TComboBox* PortBox = nullptr;       // typed COMn or path, or one of the ports present
  TComboBox* BitRateBox = nullptr;    // the usual rates, or a typed one
  TComboBox* CharSizeBox = nullptr;   // 7, 8
  TComboBox* ParityBox = nullptr;     // in the component's order
  TComboBox* StopBitsBox = nullptr;
  TComboBox* FlowCtrlBox = nullptr;
  TEdit* FirstByteWaitEdit = nullptr;
  TEdit* SilenceEdit = nullptr;
  TCheckBox* ShowAfterCaptureBox = nullptr;  // "受信後に表示"
  TComboBox* AdapterBox = nullptr;           // none, Prologix, in the settings' order
  TEdit* GpibAddressEdit = nullptr;
  TCheckBox* ListenOnlyBox = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;

  void Load(const TLineSettings& Settings);
  // The values shown; false with the first fault in Error.
  bool Read(TLineSettings& Settings, AnsiString& Error) const;

 private:
  void OkButtonClick(TComponent* Sender);
  TLineSettings FShown;  // what Load showed, for the settings not on the dialog
  // The port as the box showed it after Load: a name that is not UTF-8 shows
  // with replacement characters, and unless the user edits it, its bytes
  // (FShown.Port) are what Read gives back.
  AnsiString FShownPort;
};

// The dialog while it is shown; nullptr otherwise.
extern TLineSettingsForm* LineSettingsForm;

// Shows the dialog modally with Settings; true when the user confirmed, with
// Settings holding the new values.
bool EditLineSettings(TLineSettings& Settings);
