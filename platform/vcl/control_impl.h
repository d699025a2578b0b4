// Private: the Qt widget behind a control.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/vcl/controls.h"

struct TControl::Impl {
  explicit Impl(QWidget* widget) : widget(widget) {}
  virtual ~Impl() { delete widget.data(); }  // null if Qt already deleted it
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  QPointer<QWidget> widget;
  bool visible = true;  // what the program asked for
};

// The widget of a control (nullptr once gone).
inline QWidget* WidgetOf(const TControl* control) {
  return control != nullptr && control->GetImpl() != nullptr ? control->GetImpl()->widget.data()
                                                             : nullptr;
}
