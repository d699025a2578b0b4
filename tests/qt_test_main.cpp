// Entry of the tests that need Qt (the class layer's, the window's): the Qt
// application lives on main's stack, so it goes before the program's static
// objects do, and the application object takes it over. The platform is the
// offscreen one, which the test environment also sets.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/vcl/forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Also when the build lists the tests, outside the test environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
