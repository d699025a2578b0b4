// Entry of the window's tests: the Qt application lives on main's stack, so
// it goes before the program's static objects do; the application object
// takes it over.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/vcl/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
