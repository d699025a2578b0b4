// Pop-up menus: the menu a window shows on a right click, whose items also
// answer their keyboard shortcuts while the window is active.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"

class TPopupMenu;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& caption);
  // The key combination in the portable text form: "Ctrl+L", "F5",
  // "Ctrl+Shift+S"; empty for none.
  const AnsiString& ShortCut() const { return FShortCut; }
  void SetShortCut(const AnsiString& shortCut);
  // Another key combination that runs the item too, not shown beside it
  // (Ctrl+= beside Ctrl++, on keyboards whose plus needs Shift).
  void AddShortCut(const AnsiString& shortCut);

  // A check mark beside the caption. Choosing the item does not change it;
  // its OnClick does, as the class library has it.
  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);

  // Runs OnClick; what escapes it goes to Application->HandleException.
  void Click();
  TNotifyEvent OnClick;

  struct Impl;
  Impl* GetImpl() const { return FImpl.get(); }

 private:
  AnsiString FCaption;
  AnsiString FShortCut;
  bool FChecked = false;
  std::unique_ptr<Impl> FImpl;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // The item joins the menu (the menu does not own it).
  void Add(TMenuItem* item);
  // The item leaves the menu (nothing when it is not in it).
  void Remove(TMenuItem* item);
  const std::vector<TMenuItem*>& Items() const { return FItems; }

  // Shows the menu with its top left corner at the screen point; returns at
  // once, the item chosen runs later.
  void Popup(int x, int y);

  struct Impl;
  Impl* GetImpl() const { return FImpl.get(); }

 private:
  std::vector<TMenuItem*> FItems;
  std::unique_ptr<Impl> FImpl;
};
