// Push buttons and text labels.
#pragma once

#include "platform/vcl/controls.h"

// A push button. OnClick runs when the user clicks it or Click() is called;
// an exception that escapes OnClick goes to Application->HandleException, so
// the window stays usable.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* owner);
  TNotifyEvent OnClick;
  void Click();
  // Other than mrNone: a click also sets its form's ModalResult, which ends
  // the form's ShowModal.
  int ModalResult = 0;
  // Default: Enter anywhere in its window clicks it. Cancel: Escape does.
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value);

 protected:
  void CaptionChanged() override;

 private:
  bool FDefault = false;
  bool FCancel = false;
};

// A box to tick, with its caption beside it.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  void CaptionChanged() override;
};

// One choice of several, with its caption beside it: checking one radio
// button unchecks the others on the same parent, and the user may only
// check one (not uncheck it).
class TRadioButton : public TControl {
 public:
  explicit TRadioButton(TComponent* owner);
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  void CaptionChanged() override;
};

// A line of text. With AutoSize on (the default) the label takes the size of
// its caption in its font whenever the caption or the font changes.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool autoSize);

 protected:
  void CaptionChanged() override;
  void ApplyFont() override;

 private:
  void AdjustSize();
  bool FAutoSize = true;
};
