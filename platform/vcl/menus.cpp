// Menus on Qt's QMenu and QAction.
#include "platform/vcl/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPoint>
#include <QPointer>

#include <algorithm>

#include "platform/vcl/forms.h"
#include "platform/vcl/menu_impl.h"
#include "platform/vcl/qt_bridge.h"

// Wraps Qt menus: an item drives one QAction, and a pop-up menu shows the actions of the items
// added to it. Choosing an action, by mouse or shortcut, reaches Click() and so OnClick. The Qt
// objects are held through QPointer, which turns null if Qt deletes them first, so the setters
// still update their own fields then.
TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), FImpl(std::make_unique<Impl>()) {
  FImpl->action = new QAction;
  QObject::connect(FImpl->action, &QAction::triggered, FImpl->action, [this](bool) {
    // Qt toggles a checkable action by itself; the handler decides here.
    if (FImpl->action) FImpl->action->setChecked(FChecked);
    Click();
  });
}

TMenuItem::~TMenuItem() { delete FImpl->action.data(); }

void TMenuItem::SetCaption(const AnsiString& caption) {
  FCaption = caption;
  if (FImpl->action) FImpl->action->setText(vcl_qt::ToQString(caption));
}

// Replaces the action's whole shortcut list, so call it before AddShortCut, whose keys it would
// drop.
void TMenuItem::SetShortCut(const AnsiString& shortCut) {
  FShortCut = shortCut;
  if (FImpl->action) FImpl->action->setShortcut(QKeySequence(QString::fromLatin1(shortCut.c_str())));
}

void TMenuItem::AddShortCut(const AnsiString& shortCut) {
  if (!FImpl->action) return;
  QList<QKeySequence> keys = FImpl->action->shortcuts();
  keys.append(QKeySequence(QString::fromLatin1(shortCut.c_str())));
  FImpl->action->setShortcuts(keys);
}

void TMenuItem::SetChecked(bool checked) {
  FChecked = checked;
  if (!FImpl->action) return;
  // Qt shows no check mark on an action that is not checkable; once checkable, it stays so.
  if (checked) FImpl->action->setCheckable(true);
  FImpl->action->setChecked(checked);
}

void TMenuItem::Click() {
  if (!OnClick) return;
  // Qt does not support exceptions passing through its signal delivery, so none may leave here.
  try {
    OnClick(this);
  } catch (...) {
    Application->HandleException(this);
  }
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), FImpl(std::make_unique<Impl>()) {
  // A QMenu is a widget, which needs the application object to exist first.
  vcl_qt::EnsureGuiApplication();
  FImpl->menu = new QMenu;
}

TPopupMenu::~TPopupMenu() { delete FImpl->menu.data(); }

void TPopupMenu::Add(TMenuItem* item) {
  FItems.push_back(item);
  if (FImpl->menu && item->GetImpl()->action) FImpl->menu->addAction(item->GetImpl()->action);
}

void TPopupMenu::Remove(TMenuItem* item) {
  const auto at = std::find(FItems.begin(), FItems.end(), item);
  if (at == FItems.end()) return;
  FItems.erase(at);
  if (FImpl->menu && item->GetImpl()->action) FImpl->menu->removeAction(item->GetImpl()->action);
}

void TPopupMenu::Popup(int x, int y) {
  if (FImpl->menu) FImpl->menu->popup(QPoint(x, y));
}
