// Qt's own dialogs follow the system's language: under a Japanese locale
// (the test runs with LANG=ja_JP.UTF-8) the application loads Qt's Japanese
// translation, and the standard buttons and the file dialog speak Japanese.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

#include "platform/vcl/forms.h"

namespace {

TEST(QtTranslations, JapaneseUnderAJapaneseLocale) {
  ASSERT_EQ(QLocale().language(), QLocale::Japanese) << "the test's environment sets LANG";
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
  EXPECT_EQ(cancel.toStdString(), "キャンセル");
  // A text of the file dialog, as Qt's own widgets ask for it.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
}

}  // namespace
