// Capture and listening through a GPIB adapter, in process: the fake device
// behind COM1 plays a Prologix-compatible adapter (a thread answers "++ver"
// once it was written) with the instrument behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "comm/gpib_adapter.h"
#include "platform/win32/fake_comm.h"
#include "tests/wait_until.h"
#include "tests/window/main_form_test_support.h"

namespace {

using namespace window_test;
using namespace std::chrono_literals;

constexpr char kVersion[] = "Prologix GPIB-USB Controller version 6.107";

class GpibAdapterWindowTest : public FormTest {
 protected:
  void UseSettings(const std::string& capture, const std::string& display = "plotix") {
    WriteBytes(prefix_.Root() / "plotix-disp.ini",
               "[Line]\nSilence=300\nFirstByteWait=3000\n[Capture]\n" + capture +
                   "\n[Display]\nDialect=" + display + "\n");
  }

  // The adapter: answers "++ver"; once the device commands are written,
  // the instrument sends `plot` (when it is not empty).
  void PlayAdapter(const TGpibSetup& setup, const std::string& plot = "") {
    const std::string setUp = GpibGreeting() + GpibDeviceCommands(setup);
    adapter_ = std::thread([this, setUp, plot] {
      if (!WaitUntil([&] { return device_.Written().find("++ver\n") != std::string::npos; }))
        return;
      device_.Receive(std::string(kVersion) + "\r\n");
      if (plot.empty()) return;
      if (!WaitUntil([&] { return device_.Written() == setUp; })) return;
      device_.Receive(plot);
    });
  }

  void TearDown() override {
    if (adapter_.joinable()) adapter_.join();
    FormTest::TearDown();
  }

  static bool Pump(const std::function<bool()>& done) {
    return WaitUntil(done, [] { Application->ProcessMessages(); });
  }

  std::string CaptureFile(const std::string& name) {
    return ReadBytes(prefix_.CaptureFolder() / name);
  }

  FakeCommDevice device_{"COM1"};
  std::thread adapter_;
};

// Listening to a standard plot that asks: the adapter is set up at the
// address, the plot is stored byte for byte without the adapter's line, and
// each answer goes out escaped and ended, one message each.
TEST_F(GpibAdapterWindowTest, ListeningStoresThePlotAndAnswersThroughTheAdapter) {
  UseSettings("Adapter=prologix\nGpibAddress=7", "standard");
  PlayAdapter({7, false});
  Form1->ListenItem()->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(Form1->Listening());
  EXPECT_EQ(Form1->Label1->Caption(), kVersion);
  adapter_.join();
  const std::string setUp = GpibGreeting() + GpibDeviceCommands({7, false});
  ASSERT_TRUE(Pump([&] { return device_.Written() == setUp; })) << device_.Written();

  const std::string plot = "IN;OS;SP1;PA100,100;PD;PA900,900;OS;PG;";
  device_.Receive(plot);
  ASSERT_TRUE(Pump([&] { return Form1->PlotsStored() == 1; }));
  const std::vector<std::string> files = prefix_.CaptureFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(CaptureFile(files[0]), plot);
  // 24 after IN, then 16: the first status was read, the pen is down.
  ASSERT_TRUE(Pump([&] { return device_.Written().size() >= setUp.size() + 10; }));
  EXPECT_EQ(device_.Written(), setUp + "24\x1B\r\n" + "17\x1B\r\n");
  Form1->StopListening();
  EXPECT_FALSE(device_.IsOpen());
}

TEST_F(GpibAdapterWindowTest, ACaptureSetsTheAdapterUpAndStoresOnlyThePlot) {
  struct Case {
    const char* name;
    std::string capture;
    TGpibSetup setup;
  };
  const Case cases[] = {
      {"device at the plotters' address", "Adapter=prologix", {5, false}},
      {"listen-only", "Adapter=prologix\nGpibAddress=9\nListenOnly=true", {9, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSettings(c.capture);
    device_.ClearCalls();
    const std::size_t writtenBefore = device_.Written().size();
    const std::string plot = "SP1;PU;PA600,1000;PD;PA2400,1000;SP\r";
    adapter_ = std::thread([&] {
      const std::string setUp = GpibGreeting() + GpibDeviceCommands(c.setup);
      const auto written = [&] { return device_.Written().substr(writtenBefore); };
      if (!WaitUntil([&] { return written().find("++ver\n") != std::string::npos; })) return;
      device_.Receive(std::string(kVersion) + "\r\n");
      if (!WaitUntil([&] { return written() == setUp; })) return;
      device_.Receive(plot);
    });
    Form1->Button2->Click();
    adapter_.join();
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(device_.Written().substr(writtenBefore),
              GpibGreeting() + GpibDeviceCommands(c.setup));
    std::vector<std::string> files = prefix_.CaptureFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CaptureFile(files[0]), plot);
    EXPECT_EQ(Form1->Label1->Caption(), kVersion);
    EXPECT_FALSE(device_.IsOpen());
    fs::remove(prefix_.CaptureFolder() / files[0]);
  }
}

// No line to "++ver": the message names the port, nothing is stored, the
// port is free again, and no device command was sent.
TEST_F(GpibAdapterWindowTest, ASilentPortIsToldAndFreed) {
  UseSettings("Adapter=prologix");
  const std::string expected =
      "No GPIB adapter answered on port \"COM1\": check the port and that a Prologix-compatible "
      "adapter (or an AR488) is plugged in, or choose no adapter for a serial line.";
  for (TMenuItem* command : {static_cast<TMenuItem*>(nullptr), Form1->ListenItem()}) {
    SCOPED_TRACE(command ? "listening" : "capture");
    errors_.clear();
    const int opened = device_.OpenCount();
    if (command != nullptr) {
      command->Click();
    } else {
      Form1->Button2->Click();
    }
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], expected);
    EXPECT_EQ(device_.OpenCount(), opened + 1);
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_FALSE(Form1->Listening());
    EXPECT_FALSE(Form1->Capturing());
    EXPECT_TRUE(prefix_.CaptureFiles().empty());
    EXPECT_EQ(Form1->Button2->Caption(), std::string("データ受信"));
  }
  EXPECT_EQ(device_.Written(), GpibGreeting() + GpibGreeting());
}

}  // namespace
