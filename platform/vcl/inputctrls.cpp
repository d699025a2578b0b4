// Edits and combo boxes on Qt's line edit and combo box.
#include "platform/vcl/inputctrls.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qt_bridge.h"

TEdit::TEdit(TComponent* owner) : TControl(owner, std::make_unique<Impl>(new QLineEdit)) {
  SetBounds(0, 0, 121, 21);
  ApplyFont();
}

AnsiString TEdit::Text() const {
  auto* edit = static_cast<QLineEdit*>(WidgetOf(this));
  return edit != nullptr ? vcl_qt::FromQString(edit->text()) : AnsiString();
}

void TEdit::SetText(const AnsiString& text) {
  if (auto* edit = static_cast<QLineEdit*>(WidgetOf(this))) edit->setText(vcl_qt::ToQString(text));
}

TComboBox::TComboBox(TComponent* owner) : TControl(owner, std::make_unique<Impl>(new QComboBox)) {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);  // typed text is a value, not a new item
  SetBounds(0, 0, 145, 21);
  ApplyFont();
  // Qt emits activated only when the user picks an item, so SetItemIndex and SetText do not call
  // OnChange. With the box as context, the connection ends with it.
  QObject::connect(box, &QComboBox::activated, box, [this](int) {
    if (!OnChange) return;
    try {
      OnChange(this);
    } catch (...) {
      // The handler is called from Qt's event handling, which exceptions must not cross.
      Application->HandleException(this);
    }
  });
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  if (auto* box = static_cast<QComboBox*>(WidgetOf(this))) {
    box->setEditable(style == csDropDown);
    if (style == csDropDown) box->setInsertPolicy(QComboBox::NoInsert);
  }
}

void TComboBox::SetItems(const std::vector<AnsiString>& items) {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  if (box == nullptr) return;
  box->clear();
  for (const AnsiString& item : items) box->addItem(vcl_qt::ToQString(item));
  // Qt makes the first item added to an empty box current; this undoes that, so a new list starts
  // with nothing chosen.
  box->setCurrentIndex(-1);
}

std::vector<AnsiString> TComboBox::Items() const {
  std::vector<AnsiString> items;
  if (auto* box = static_cast<QComboBox*>(WidgetOf(this))) {
    for (int i = 0; i < box->count(); ++i) items.push_back(vcl_qt::FromQString(box->itemText(i)));
  }
  return items;
}

int TComboBox::ItemIndex() const {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  if (box == nullptr) return -1;
  // Typed text need not belong to the current item, so it is looked up: with items A and B, typing
  // B gives 1 and typing C gives -1. Of equal items the first is reported.
  if (box->isEditable()) return box->findText(box->currentText(), Qt::MatchExactly);
  return box->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
  if (auto* box = static_cast<QComboBox*>(WidgetOf(this))) box->setCurrentIndex(index);
}

AnsiString TComboBox::Text() const {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  return box != nullptr ? vcl_qt::FromQString(box->currentText()) : AnsiString();
}

void TComboBox::SetText(const AnsiString& text) {
  auto* box = static_cast<QComboBox*>(WidgetOf(this));
  if (box == nullptr) return;
  const int index = box->findText(vcl_qt::ToQString(text), Qt::MatchExactly);
  // On a box that is not editable, text matching no item gives -1, which clears the selection.
  if (index >= 0 || !box->isEditable()) {
    box->setCurrentIndex(index);
  } else {
    // The selection is cleared before the text is set, since clearing it also empties the edit
    // field; the other way round the new text would be lost.
    box->setCurrentIndex(-1);
    box->setEditText(vcl_qt::ToQString(text));
  }
}
