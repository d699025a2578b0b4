// Push buttons and labels.
#include "platform/vcl/stdctrls.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qt_bridge.h"

TButton::TButton(TComponent* owner)
    : TControl(owner, std::make_unique<Impl>(new QPushButton)) {
  auto* button = static_cast<QPushButton*>(WidgetOf(this));
  button->setAutoDefault(false);
  SetBounds(0, 0, 75, 25);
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
  if (ModalResult == 0) return;
  for (TWinControl* parent = Parent(); parent != nullptr; parent = parent->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(parent)) {
      form->SetModalResult(ModalResult);
      return;
    }
  }
}

void TButton::CaptionChanged() {
  if (auto* button = static_cast<QPushButton*>(WidgetOf(this))) {
    button->setText(vcl_qt::ToQString(Caption()));
  }
}

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<Impl>(new QLabel)) {
  auto* label = static_cast<QLabel*>(WidgetOf(this));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMargin(0);
  label->setIndent(0);
  label->setContentsMargins(0, 0, 0, 0);
  SetBounds(0, 0, 65, 17);
  ApplyFont();
}

void TLabel::SetAutoSize(bool autoSize) {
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
  TControl::ApplyFont();
  AdjustSize();
}

// The caption's advance by the height of a line in the label's font.
void TLabel::AdjustSize() {
  QWidget* label = WidgetOf(this);
  if (!FAutoSize || label == nullptr) return;
  const QFontMetrics metrics(label->font());
  label->resize(metrics.horizontalAdvance(vcl_qt::ToQString(Caption())), metrics.height());
}
