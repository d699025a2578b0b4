// Controls: place, caption, font, visibility, parent, tab order.
#include "platform/vcl/controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "platform/vcl/control_impl.h"
#include "platform/vcl/qt_bridge.h"

// Keeps a tree of controls in step with the Qt widgets behind them. TControl holds the widget,
// caption, font and tab order; TWinControl lists its children in FControls. SetParent ties the two
// together: it changes FParent, the widget's parent and the list, then applies the font. Without a
// live widget, geometry reads as 0 and setting it does nothing. The constructor runs before any
// derived class's, so the SetParent and ApplyFont it reaches are TControl's own, not overrides.
TControl::TControl(TComponent* owner, std::unique_ptr<Impl> impl)
    : TComponent(owner), FImpl(std::move(impl)) {
  if (auto* parent = dynamic_cast<TWinControl*>(owner)) SetParent(parent);
}

TControl::~TControl() {
  if (FParent != nullptr) FParent->RemoveControl(this);
}

int TControl::Left() const { return WidgetOf(this) ? WidgetOf(this)->x() : 0; }
int TControl::Top() const { return WidgetOf(this) ? WidgetOf(this)->y() : 0; }
int TControl::Width() const { return WidgetOf(this) ? WidgetOf(this)->width() : 0; }
int TControl::Height() const { return WidgetOf(this) ? WidgetOf(this)->height() : 0; }
void TControl::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TControl::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (QWidget* widget = WidgetOf(this)) {
    widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  }
}

void TControl::SetCaption(const AnsiString& caption) {
  FCaption = caption;
  CaptionChanged();
}

bool TControl::CaptionFits(const AnsiString& Text) const {
  const QWidget* widget = WidgetOf(this);
  if (widget == nullptr) return false;
  const QString text = vcl_qt::ToQString(Text);
  // The room is where the style draws the text of such a control.
  QRect room = widget->contentsRect();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    QStyleOptionButton option;
    // initFrom supplies the button's rectangle and state, from which the style works out the text
    // area.
    option.initFrom(button);
    option.text = text;
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(widget) != nullptr)
      contents = QStyle::SE_RadioButtonContents;
    room = button->style()->subElementRect(contents, &option, button);
  }
  return QFontMetrics(widget->font()).horizontalAdvance(text) <= room.width();
}

bool TControl::Visible() const { return FImpl->visible; }

void TControl::SetVisible(bool visible) {
  FImpl->visible = visible;
  // A control without a parent stays hidden, as Qt would show its widget as a separate window; the
  // wish is kept in FImpl->visible until SetParent applies it.
  if (QWidget* widget = WidgetOf(this)) widget->setVisible(visible && (IsWindow() || FParent != nullptr));
}

const TFont& TControl::EffectiveFont() const {
  // Climbs until a control has ParentFont off or has no parent; that one's FFont is used.
  if (ParentFont && FParent != nullptr) return FParent->EffectiveFont();
  return FFont;
}

void TControl::FontChanged() { ApplyFont(); }

void TControl::ApplyFont() {
  QWidget* widget = WidgetOf(this);
  if (widget == nullptr) return;
  const TFont& font = EffectiveFont();
  widget->setFont(vcl_qt::ToQFont(font, 96, true));
  QPalette palette = widget->palette();
  const QColor text = vcl_qt::ToQColor(font.Color);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  widget->setPalette(palette);
}

void TControl::SetTabOrder(int order) {
  FTabOrder = order;
  if (FParent != nullptr) FParent->ApplyTabOrder();
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent != nullptr) FParent->RemoveControl(this);
  FParent = parent;
  if (QWidget* widget = WidgetOf(this)) {
    widget->setParent(parent != nullptr ? WidgetOf(parent) : nullptr);
    // Qt hides a widget when its parent changes, so the visibility must be set again.
    widget->setVisible(FImpl->visible && parent != nullptr);
  }
  // Comes after the widget has moved: InsertControl links the tab order, and Qt wants both widgets
  // of a link in one window.
  if (parent != nullptr) parent->InsertControl(this);
  ApplyFont();
}

void TControl::Invalidate() {
  if (FParent != nullptr) FParent->ControlInvalidated(this);
  if (QWidget* widget = WidgetOf(this)) widget->update();
}

// --- TWinControl ----------------------------------------------------------

TWinControl::~TWinControl() {
  // Controls that outlive their parent (owned elsewhere) lose it.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

void TWinControl::ApplyFont() {
  TControl::ApplyFont();
  for (TControl* control : FControls) {
    // A child that is itself a TWinControl repeats this for its own children, so a change travels
    // down until it meets a control with ParentFont off.
    if (control->ParentFont) control->FontChanged();
  }
}

void TWinControl::ControlInvalidated(TControl* control) {
  if (Parent() != nullptr) Parent()->ControlInvalidated(control);
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  ApplyTabOrder();
  ControlInserted(control);
}

void TWinControl::RemoveControl(TControl* control) {
  // Does nothing if the control is absent. Called through SetParent, it shortens the list that
  // ~TWinControl empties.
  FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

void TWinControl::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (TControl* control : FControls) {
    if (control->TabOrder() >= 0 && WidgetOf(control) != nullptr) stops.push_back(control);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  // Links neighbours pairwise: orders 2, 0, -1, 1 give the links 0 to 1 and 1 to 2, and the -1 is
  // left out. Equal orders keep the sequence in which they were parented.
  for (size_t i = 1; i < stops.size(); ++i) {
    QWidget::setTabOrder(WidgetOf(stops[i - 1]), WidgetOf(stops[i]));
  }
}
