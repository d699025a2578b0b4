// Push buttons and labels.
#include "platform/vcl/stdctrls.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qt_bridge.h"

TButton::TButton(TComponent* owner)
    : TControl(owner, std::make_unique<Impl>(new QPushButton)) {
  auto* button = static_cast<QPushButton*>(WidgetOf(this));
  // In a dialog Qt would otherwise let Enter press an auto-default button; here Enter is bound
  // through SetDefault.
  button->setAutoDefault(false);
  SetBounds(0, 0, 75, 25);
  // The widget is the connection's context, so the captured this is no longer called once the
  // widget is gone.
  QObject::connect(button, &QPushButton::clicked, button, [this]() { Click(); });
}

void TButton::Click() {
  // What escapes a handler is reported and the window goes on.
  if (OnClick) {
    try {
      OnClick(this);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  // Read after OnClick, so a handler can set or clear the result for this very click, and one that
  // threw still lets the form close. The button must therefore outlive its handler.
  if (ModalResult == 0) return;
  // The nearest form up the parent chain takes the result; a button on no form changes nothing.
  for (TWinControl* parent = Parent(); parent != nullptr; parent = parent->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(parent)) {
      form->SetModalResult(ModalResult);
      return;
    }
  }
}

namespace {

// A shortcut of the button's window that clicks it; its name tells which.
void SetWindowKey(TButton* control, const char* name, bool on,
                  std::initializer_list<Qt::Key> keys) {
  QWidget* button = WidgetOf(control);
  if (button == nullptr) return;
  // Removing the earlier shortcuts first keeps a repeated call from binding a key twice, which Qt
  // would treat as ambiguous and not activate. The name limits this to one role, so clearing
  // "default" leaves "cancel" bound.
  for (QShortcut* old : button->findChildren<QShortcut*>(name)) delete old;
  if (!on) return;
  for (Qt::Key key : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key), button);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [control] { control->Click(); });
  }
}

}  // namespace

void TButton::SetDefault(bool value) {
  FDefault = value;
  // Qt tells the main Return key from the keypad's Enter, so both are bound.
  SetWindowKey(this, "default", value, {Qt::Key_Return, Qt::Key_Enter});
}

void TButton::SetCancel(bool value) {
  FCancel = value;
  SetWindowKey(this, "cancel", value, {Qt::Key_Escape});
}

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner, std::make_unique<Impl>(new QCheckBox)) {
  SetBounds(0, 0, 97, 17);
  ApplyFont();
}

bool TCheckBox::Checked() const {
  auto* box = static_cast<QCheckBox*>(WidgetOf(this));
  // The state lives in the Qt widget alone; without a widget the box reads as unchecked.
  return box != nullptr && box->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
  if (auto* box = static_cast<QCheckBox*>(WidgetOf(this))) box->setChecked(checked);
}

void TCheckBox::CaptionChanged() {
  if (auto* box = static_cast<QCheckBox*>(WidgetOf(this)))
    box->setText(vcl_qt::ToQString(Caption()));
}

TRadioButton::TRadioButton(TComponent* owner)
    : TControl(owner, std::make_unique<Impl>(new QRadioButton)) {
  SetBounds(0, 0, 113, 17);
  ApplyFont();
}

bool TRadioButton::Checked() const {
  auto* button = static_cast<QRadioButton*>(WidgetOf(this));
  return button != nullptr && button->isChecked();
}

void TRadioButton::SetChecked(bool checked) {
  // Qt groups radio buttons by parent widget: checking one clears the others, and passing false to
  // the checked one of several has no effect.
  if (auto* button = static_cast<QRadioButton*>(WidgetOf(this))) button->setChecked(checked);
}

void TRadioButton::CaptionChanged() {
  if (auto* button = static_cast<QRadioButton*>(WidgetOf(this)))
    button->setText(vcl_qt::ToQString(Caption()));
}

void TButton::CaptionChanged() {
  if (auto* button = static_cast<QPushButton*>(WidgetOf(this))) {
    button->setText(vcl_qt::ToQString(Caption()));
  }
}

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<Impl>(new QLabel)) {
  auto* label = static_cast<QLabel*>(WidgetOf(this));
  // Left to itself QLabel detects rich text, and a caption holding tags would be shown as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // AdjustSize gives the widget the bare size of the text, so a margin or indent would cut the
  // caption off.
  label->setMargin(0);
  label->setIndent(0);
  label->setContentsMargins(0, 0, 0, 0);
  SetBounds(0, 0, 65, 17);
  ApplyFont();
}

void TLabel::SetAutoSize(bool autoSize) {
  // Switching off keeps the present size; switching on fits the label at once.
  FAutoSize = autoSize;
  AdjustSize();
}

void TLabel::CaptionChanged() {
  if (auto* label = static_cast<QLabel*>(WidgetOf(this))) {
    label->setText(vcl_qt::ToQString(Caption()));
  }
  AdjustSize();
}

void TLabel::ApplyFont() {
  // The base class goes first because AdjustSize measures with the widget's font.
  TControl::ApplyFont();
  AdjustSize();
}

// The caption's advance by the height of a line in the label's font.
void TLabel::AdjustSize() {
  QWidget* label = WidgetOf(this);
  if (!FAutoSize || label == nullptr) return;
  const QFontMetrics metrics(label->font());
  // A caption 40 pixels wide in a font 15 high gives 40 by 15; the height is one line's, whatever
  // the caption.
  label->resize(metrics.horizontalAdvance(vcl_qt::ToQString(Caption())), metrics.height());
}
