// The texts of the line settings, the dialog "通信設定", the reasons of a
// failed open and the display dialog's further filters, as readable UTF-8.
// %1, %2, ... are filled by Substitute. What is shown goes through Tr (see
// window/texts.h); programs that load no catalog show the texts as written.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/vcl/translations.h"

namespace settings_texts {

// A text of this file in the user's language.
inline AnsiString Tr(const char* Source) { return Translate("settings_texts", Source); }

// The dialog and the window's context menu.
inline constexpr char DialogCaption[] = "通信設定";
inline constexpr char MenuItemCaption[] = "通信設定...";
inline constexpr char PortLabel[] = "ポート";
inline constexpr char BitRateLabel[] = "通信速度 (bit/s)";
inline constexpr char CharSizeLabel[] = "データビット";
inline constexpr char ParityLabel[] = "パリティ";
inline constexpr char StopBitsLabel[] = "ストップビット";
inline constexpr char FlowCtrlLabel[] = "フロー制御";
inline constexpr char FirstByteWaitLabel[] = "受信開始を待つ時間 (ms)";
inline constexpr char SilenceLabel[] = "受信終了とみなす無通信時間 (ms)";
inline constexpr char ShowAfterCaptureLabel[] = "受信後に表示";
inline constexpr char AdapterLabel[] = "GPIB adapter";
inline constexpr char GpibAddressLabel[] = "GPIB address";
inline constexpr char ListenOnlyLabel[] = "Listen only (talk-only instruments)";
// Adapters in the settings' order: none, Prologix.
inline constexpr const char* AdapterChoices[] = {"None (serial line)", "Prologix / AR488"};
inline constexpr char OkCaption[] = "OK";
inline constexpr char CancelCaption[] = "キャンセル";
// Parity in the component's order: none, odd, even.
inline constexpr const char* ParityChoices[] = {"なし", "奇数", "偶数"};
// translate off: numbers.
// Stop bits in the component's order: 1, 1.5, 2.
inline constexpr const char* StopBitsChoices[] = {"1", "1.5", "2"};
// translate on
// Flow control in the component's order.
inline constexpr const char* FlowCtrlChoices[] = {"RTS/CTS",           "DTR/DSR",          "XON/XOFF",
                                                  "半二重 (RTS High)", "半二重 (RTS Low)", "なし"};

// Faults of a value, from the file, the dialog or the command line.
inline constexpr char BadPort[] = "ポートは COM1 から COM256 か、/ で始まるデバイスのパスです: \"%1\"";
inline constexpr char BadBitRate[] = "通信速度は 1 から 4000000 までの整数です: \"%1\"";
inline constexpr char BadCharSize[] = "データビットは 7 か 8 です: \"%1\"";
inline constexpr char BadParity[] = "パリティは None, Odd, Even のどれかです: \"%1\"";
inline constexpr char BadStopBits[] = "ストップビットは 1, 1.5, 2 のどれかです: \"%1\"";
inline constexpr char BadFlowCtrl[] =
    "フロー制御は RtsCts, DtrDsr, XonXoff, HalfHigh, HalfLow, None のどれかです: \"%1\"";
inline constexpr char BadWindowSide[] = "ウィンドウの大きさは 0 から 32767 までの整数です: \"%1\"";
inline constexpr char BadWait[] = "待ち時間は 100 から 3600000 ms までの整数です: \"%1\"";
inline constexpr char BadDialect[] = "描画方式は plotix, standard, auto のどれかです: \"%1\"";
inline constexpr char BadAdapter[] = "The adapter is none or prologix: \"%1\"";
inline constexpr char BadGpibAddress[] = "The GPIB address is a whole number from 0 to 30: \"%1\"";
inline constexpr char BadLanguage[] = "The language is auto, ja or en: \"%1\"";
inline constexpr char BadSwitch[] = "true か false です: \"%1\"";
inline constexpr char NotKeyValue[] = "\"キー=値\" の形ではありません: \"%1\"";
inline constexpr char KeyTwice[] = "%1 が二度あります";
inline constexpr char AtLine[] = "%1 行目: %2";

// The settings file.
inline constexpr char LoadProblem[] = "設定ファイル %1 を使えません。既定の設定で受信します。\n%2";
inline constexpr char Unreadable[] = "読めません (%1)";
inline constexpr char SaveFailed[] = "設定ファイル %1 を保存できません: %2";
inline constexpr char ReplaceUnreadable[] =
    "設定ファイル %1 "
    "は読めなかったので、保存するとその内容はこの設定で置き換えられます。保存しますか?";

// The second line of a failed open: the device, then the reason.
inline constexpr char DeviceMissing[] = "%1: デバイスがありません（抜かれたか、このポートはありません）";
inline constexpr char LinkTargetMissing[] =
    "%1: リンクの先 %2 がありません（抜かれたか、リンクが古くなっています）";
inline constexpr char NoPermission[] =
    "%1: 使う権限がありません（グループ %2 のメンバーではありません。sudo usermod -aG %2 $USER "
    "のあと、ログインし直してください）";
inline constexpr char NoPermissionUntilLogin[] =
    "%1: 使う権限がありません（グループ %2 には登録されていますが、ログインし直すまで有効になりません）";
inline constexpr char NoPermissionPlain[] = "%1: 使う権限がありません";
inline constexpr char DeviceBusy[] = "%1: ほかのプログラムが使用中です";
inline constexpr char NotSerialDevice[] = "%1 is not a serial device";
inline constexpr char DeviceIsFolder[] = "%1 is a folder";
inline constexpr char SettingRefused[] = "%1: ドライバが設定を受け付けませんでした（%2）";
// translate off: the device and the system's own message.
inline constexpr char OtherFailure[] = "%1: %2";
// translate on
// The refused setting.
inline constexpr char RefusedBitRate[] = "通信速度 %1 bit/s";
inline constexpr char RefusedCharSize[] = "データビット %1";
inline constexpr char RefusedParity[] = "パリティ %1";
inline constexpr char RefusedStopBits[] = "ストップビット %1";
inline constexpr char RefusedFlowCtrl[] = "フロー制御 %1";
inline constexpr char RefusedTimeOuts[] = "タイムアウト";
inline constexpr char RefusedBuffers[] = "バッファの大きさ";

// The display dialog's entries after its first, "*.HPG" one.
inline constexpr char MoreHpglFilters[] = "HP-GL|*.hpg;*.hpgl;*.plt|すべてのファイル|*.*";

// Fills %1, %2, ... of a pattern with the arguments in order.
inline std::string Substitute(const char* pattern, std::initializer_list<std::string> arguments) {
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' &&
        static_cast<std::size_t>(p[1] - '1') < arguments.size()) {
      out += *(arguments.begin() + (p[1] - '1'));
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}
inline std::string Substitute(const std::string& pattern,
                              std::initializer_list<std::string> arguments) {
  return Substitute(pattern.c_str(), arguments);
}

}  // namespace settings_texts
