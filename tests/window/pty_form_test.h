// A window whose COM1 is a pseudo-terminal: the test plays the instrument at
// the other end (master_, raw and non-blocking), as listening's tests do.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/window/main_form_test_support.h"

namespace window_test {

class PtyFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    fs::create_symlink(ptsname(master_), prefix_.Root() / "dosdevices" / "com1");
  }

  void TearDown() override {
    if (Form1 != nullptr && Form1->Listening()) Form1->StopListening();
    FormTest::TearDown();
    if (master_ >= 0) close(master_);
  }

  // Writes the settings file and starts listening.
  void ListenWith(const std::string& settings) {
    WriteBytes(prefix_.Root() / "plotix-disp.ini", settings);
    Form1->StartListening();
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_TRUE(Form1->Listening());
  }

  // Sends every byte; the window runs while the line is full.
  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + sent, bytes.size() - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else {
        Application->ProcessMessages();
      }
    }
  }

  // A stored plot, by the name the window gives it (c:\plotix\...).
  std::string StoredFile(const AnsiString& dosName) {
    return ReadBytes(prefix_.CaptureFolder() / dosName.substr(std::string("c:\\plotix\\").size()));
  }

  int master_ = -1;
};

}  // namespace window_test
