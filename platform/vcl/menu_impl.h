// Private: the Qt objects behind menus.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "platform/vcl/menus.h"

struct TMenuItem::Impl {
  QPointer<QAction> action;
};

struct TPopupMenu::Impl {
  QPointer<QMenu> menu;
};
