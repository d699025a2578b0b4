// The input controls, modal forms and pop-up menus of the class layer on the
// offscreen platform, driven through their Qt widgets as a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/inputctrls.h"
#include "platform/vcl/menu_impl.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"

namespace {

// Drives combo boxes, radio buttons, edits, modal forms and pop-up menus from two sides, through
// the class-layer object as a program would and through the Qt widget that WidgetOf returns as a
// user would, and checks that both sides agree. Controls are created with new and given their form
// as owner; the tests do not delete them. The static casts to Qt classes are unchecked, so each
// must match the widget that the control really has. The combo box and modal form tests run from
// tables whose rows carry the test's name, the input and the expected result.
QComboBox* BoxOf(TComboBox* box) { return static_cast<QComboBox*>(WidgetOf(box)); }

struct ComboCase {
  const char* name;
  TComboBoxStyle style;
  const char* set;       // SetText
  int expectedIndex;     // ItemIndex afterwards
  const char* expectedText;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.name; }

class ComboText : public ::testing::TestWithParam<ComboCase> {};

TEST_P(ComboText, SetTextSelectsAnItemOrKeepsTypedText) {
  const ComboCase& c = GetParam();
  TForm form(nullptr);
  auto* box = new TComboBox(&form);
  box->SetStyle(c.style);
  box->SetItems({"300", "9600", "38400"});
  // Filling the list selects nothing, so an index seen after SetText was set by SetText.
  EXPECT_EQ(box->ItemIndex(), -1);
  box->SetText(c.set);
  EXPECT_EQ(box->ItemIndex(), c.expectedIndex);
  // The text tells two cases apart that share the index -1: "12345" stays in the editable box but
  // leaves the list-only box empty.
  EXPECT_EQ(box->Text(), c.expectedText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComboText,
    ::testing::Values(ComboCase{"EditableItem", csDropDown, "9600", 1, "9600"},
                      ComboCase{"EditableTyped", csDropDown, "12345", -1, "12345"},
                      ComboCase{"ListItem", csDropDownList, "38400", 2, "38400"},
                      ComboCase{"ListNoSuchItem", csDropDownList, "12345", -1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComboBox, UserChoiceRaisesOnChangeAndTypingFollowsTheText) {
  TForm form(nullptr);
  auto* box = new TComboBox(&form);
  box->SetItems({"a", "b", "c"});
  EXPECT_EQ(box->Items(), (std::vector<AnsiString>{"a", "b", "c"}));
  int changes = 0;
  box->OnChange = [&](TComponent* sender) {
    EXPECT_EQ(sender, box);
    ++changes;
  };
  box->SetItemIndex(1);  // by the program: no event
  EXPECT_EQ(changes, 0);
  // Qt sends activated for a user's choice but not for setCurrentIndex, so emitting it reaches the
  // handler without opening the list.
  emit BoxOf(box)->activated(2);  // as the user's choice arrives
  EXPECT_EQ(changes, 1);
  // setEditText has an effect only on an editable box, which this one is by default. Typing the
  // text of the third item must give its index, 2, and text that is no item must give -1.
  BoxOf(box)->setEditText("c");
  EXPECT_EQ(box->ItemIndex(), 2);
  BoxOf(box)->setEditText("typed");
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->Text(), "typed");
}

// Radio buttons on one form: one checked at a time, by the program or by a
// click; buttons on another form are apart.
TEST(RadioButton, OneOfTheFormsButtonsIsChecked) {
  TForm form(nullptr);
  TForm other(nullptr);
  TRadioButton* buttons[3];
  for (int i = 0; i < 3; ++i) {
    buttons[i] = new TRadioButton(&form);
    buttons[i]->SetCaption("choice " + std::to_string(i));
    // The tops are 8, 32 and 56 with a height of 20, so the buttons do not overlap and a click
    // meets just one of them.
    buttons[i]->SetBounds(8, 8 + 24 * i, 120, 20);
  }
  auto* apart = new TRadioButton(&other);
  form.Show();
  // Checked first, so that a later change on the other form that reached this button would show.
  apart->SetChecked(true);
  buttons[1]->SetChecked(true);
  EXPECT_TRUE(buttons[1]->Checked());
  EXPECT_FALSE(buttons[0]->Checked());
  EXPECT_TRUE(apart->Checked());
  buttons[2]->SetChecked(true);
  EXPECT_FALSE(buttons[1]->Checked());
  QWidget* first = WidgetOf(buttons[0]);
  // The point is near the left edge, on the button's mark; a click in the middle of the 120 wide
  // widget could fall beside the short caption and be ignored.
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(6, first->height() / 2));
  EXPECT_TRUE(buttons[0]->Checked());
  EXPECT_FALSE(buttons[2]->Checked());
  EXPECT_TRUE(apart->Checked());
  EXPECT_EQ(static_cast<QAbstractButton*>(first)->text().toStdString(), "choice 0");
}

TEST(Edit, TextIsWhatTheWidgetHolds) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetText("3000");
  EXPECT_EQ(static_cast<QLineEdit*>(WidgetOf(edit))->text(), QString("3000"));
  // Changed behind the control's back: a copy of the text kept in TEdit would still say "3000"
  // below.
  static_cast<QLineEdit*>(WidgetOf(edit))->setText("1500");
  EXPECT_EQ(edit->Text(), "1500");
  EXPECT_EQ(edit->Parent(), &form);
}

// ---- Modal forms ---------------------------------------------------------------

struct ModalCase {
  const char* name;
  enum { OkButton, CancelButton, CloseWindow, ButtonWithoutResult } action;
  // What ShowModal must return.
  int expected;
};

void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class ModalForm : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ModalForm, EndsWithTheResultOfWhatClosedIt) {
  const ModalCase& c = GetParam();
  TForm form(nullptr);
  auto* ok = new TButton(&form);
  ok->ModalResult = mrOk;
  auto* cancel = new TButton(&form);
  cancel->ModalResult = mrCancel;
  auto* plain = new TButton(&form);
  int plainClicks = 0;
  plain->OnClick = [&](TComponent*) {
    ++plainClicks;
    // The button has no ModalResult of its own, so this call is what ends the form.
    form.SetModalResult(mrOk + 10);  // a handler may end it with any result
  };
  bool wasModal = false;
  // ShowModal blocks until the form closes, so the action is queued beforehand and runs inside the
  // modal loop. The captured locals are still alive then.
  QTimer::singleShot(20, [&] {
    // Taken while the form is up, because neither condition holds once ShowModal has returned.
    wasModal = QApplication::activeModalWidget() == WidgetOf(&form) && form.Modal();
    switch (c.action) {
      case ModalCase::OkButton: static_cast<QPushButton*>(WidgetOf(ok))->click(); break;
      case ModalCase::CancelButton: static_cast<QPushButton*>(WidgetOf(cancel))->click(); break;
      case ModalCase::CloseWindow: WidgetOf(&form)->close(); break;
      case ModalCase::ButtonWithoutResult: static_cast<QPushButton*>(WidgetOf(plain))->click(); break;
    }
  });
  EXPECT_EQ(form.ShowModal(), c.expected);
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(form.Modal());
  EXPECT_FALSE(WidgetOf(&form)->isVisible());
  EXPECT_EQ(plainClicks, c.action == ModalCase::ButtonWithoutResult ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalForm,
                         ::testing::Values(ModalCase{"Ok", ModalCase::OkButton, mrOk},
                                           ModalCase{"Cancel", ModalCase::CancelButton, mrCancel},
                                           ModalCase{"ClosedByTheUser", ModalCase::CloseWindow, mrCancel},
                                           ModalCase{"SetByAHandler", ModalCase::ButtonWithoutResult, mrOk + 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Pop-up menus ------------------------------------------------------------------

TEST(PopupMenu, ItemsRunTheirHandlerAndTheWindowKnowsTheirShortcuts) {
  TForm form(nullptr);
  TPopupMenu menu(nullptr);
  TMenuItem item(nullptr);
  item.SetCaption("Settings...");
  item.SetShortCut("Ctrl+L");
  int clicks = 0;
  item.OnClick = [&](TComponent* sender) {
    EXPECT_EQ(sender, &item);
    ++clicks;
  };
  menu.Add(&item);
  form.SetPopupMenu(&menu);
  EXPECT_EQ(form.PopupMenu(), &menu);
  QAction* action = item.GetImpl()->action;
  // An assertion that ends the test, since the pointer is dereferenced below.
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QString("Settings..."));
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  // Qt delivers the shortcut of a closed menu only if its action also belongs to a widget of the
  // window.
  EXPECT_TRUE(WidgetOf(&form)->actions().contains(action));
  action->trigger();
  EXPECT_EQ(clicks, 1);
  form.SetPopupMenu(nullptr);
  // Taking the menu away must also take its actions off the window, or Ctrl+L would go on working.
  EXPECT_FALSE(WidgetOf(&form)->actions().contains(action));
}

}  // namespace
