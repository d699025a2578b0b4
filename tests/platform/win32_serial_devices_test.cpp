// The serial ports a user is offered, on a folder of device nodes made for
// the test (regular files stand in for the nodes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/serial_devices.h"

namespace {

namespace fs = std::filesystem;

TEST(SerialDevices, ListsByIdFirstAndLeavesOutALinkWhoseDeviceIsGone) {
  char dir[] = "/tmp/plotix-devices-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const fs::path dev = dir;
  fs::create_directories(dev / "serial" / "by-id");
  for (const char* node : {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM1", "null"})
    std::ofstream(dev / node).put('\0');
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_A-if00-port0");
  fs::create_symlink("../../ttyUSB9",
                     dev / "serial" / "by-id" / "usb-FTDI_Gone-if00-port0");  // unplugged
  const std::vector<std::string> expected = {
      (dev / "serial/by-id/usb-FTDI_A-if00-port0").string(), (dev / "ttyUSB0").string(),
      (dev / "ttyUSB2").string(), (dev / "ttyUSB10").string(), (dev / "ttyACM1").string()};
  EXPECT_EQ(serial_devices::ListPorts(dev.string()), expected);
  fs::remove_all(dev);
}

}  // namespace
