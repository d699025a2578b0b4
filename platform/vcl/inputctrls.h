// Controls that take input: a one-line edit and a combo box.
#pragma once

#include <vector>

#include "platform/vcl/controls.h"

// A one-line text box. Its text is the control's Caption as in the class
// library's habit; Text() and SetText() name it so.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);
  AnsiString Text() const;
  void SetText(const AnsiString& text);
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A list to choose from. csDropDown (the default) also takes typed text,
// csDropDownList only the items.
class TComboBox : public TControl {
 public:
  explicit TComboBox(TComponent* owner);

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);

  // Replaces the items; the selection becomes -1 (none).
  void SetItems(const std::vector<AnsiString>& items);
  std::vector<AnsiString> Items() const;

  // The selected item's index; -1 when none is (or typed text matches none).
  int ItemIndex() const;
  void SetItemIndex(int index);

  // What the box shows: the selected item or the typed text.
  AnsiString Text() const;
  void SetText(const AnsiString& text);

  // Raised when the user chooses another item.
  TNotifyEvent OnChange;

 private:
  TComboBoxStyle FStyle = csDropDown;
};
