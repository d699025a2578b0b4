// Entry of the class layer's Qt tests: a Qt application on the stack (the
// offscreen platform, set by the test environment) that the application
// object takes over.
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
