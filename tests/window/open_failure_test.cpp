// The message of a failed open: for each of the serial component's eleven
// failures, the two lines the user is shown. They come from the failure's
// code and errors: the same failure told in other words gives the same
// message.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "comm/comm_error.h"
#include "settings/line_settings.h"
#include "window/open_failure.h"

namespace {

constexpr char kDevice[] = "/dev/ttyUSB-plotix-none";  // a device that is not there

struct Case {
  TCommErrorCode code;
  const char* first;                  // the component's message, byte for byte
  std::optional<std::string> second;  // the line about the device, if any
};

const std::string Refused(const std::string& setting) {
  return std::string(kDevice) + ": ドライバが設定を受け付けませんでした（" + setting + "）";
}

TEST(OpenFailureMessage, EachFailureShowsItsMessageAndWhatItSaysOfTheDevice) {
  using C = TCommErrorCode;
  const Case cases[] = {
      {C::AlreadyOpen, "ポートは、すでにオープンされています", std::nullopt},
      {C::OpenFailed, "ポートをオープンできませんでした",
       std::string(kDevice) + ": デバイスがありません（抜かれたか、このポートはありません）"},
      {C::TransThreadFailed, "送信用スレッドを生成できませんでした", std::nullopt},
      {C::ReceiveThreadFailed, "受信用スレッドを生成できませんでした", std::nullopt},
      {C::BitRateFailed, "通信速度の設定でエラーが発生しました", Refused("通信速度 4800 bit/s")},
      {C::CharSizeFailed, "通信ビット数の設定でエラーが発生しました", Refused("データビット 7")},
      {C::ParityFailed, "通信パリティチェックの設定でエラーが発生しました",
       Refused("パリティ Even")},
      {C::StopBitFailed, "通信ストップビット数の設定でエラーが発生しました",
       Refused("ストップビット 2")},
      {C::FlowCtrlFailed, "通信フロー制御の設定で失敗しました", Refused("フロー制御 XonXoff")},
      {C::TimeOutsFailed, "通信タイムアウト時間の設定で失敗しました", Refused("タイムアウト")},
      {C::BufLenFailed, "通信用ポートのバッファを準備できませんでした",
       Refused("バッファの大きさ")},
  };
  TLineSettings settings;
  settings.Port = kDevice;
  settings.BitRate = 4800;
  settings.CharSize = 7;
  settings.Parity = cpbEven;
  settings.StopBits = csb2;
  settings.FlowCtrl = cfcXonXoff;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const ECommError failure(c.code, ENOENT, 2);
    EXPECT_EQ(failure.Message, c.first);
    const std::string expected = c.second ? c.first + ("\n" + *c.second) : c.first;
    EXPECT_EQ(OpenFailureMessage(failure, settings), expected);
    // Told in other words, with the code and the errors kept.
    const ECommError retold(failure, "something else entirely");
    EXPECT_EQ(retold.Code, c.code);
    EXPECT_EQ(retold.OsError, ENOENT);
    EXPECT_EQ(OpenFailureMessage(retold, settings), expected);
  }
}

}  // namespace
