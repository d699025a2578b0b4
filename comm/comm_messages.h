// The texts of ECommError (UTF-8). One per failed step; the
// numbers are the ones the component's documentation and tests use.
#pragma once

namespace comm_messages {

inline constexpr const char* kAlreadyOpen = "ポートは、すでにオープンされています";
inline constexpr const char* kOpenFailed = "ポートをオープンできませんでした";
inline constexpr const char* kTransThreadFailed = "送信用スレッドを生成できませんでした";
inline constexpr const char* kReceiveThreadFailed = "受信用スレッドを生成できませんでした";
inline constexpr const char* kBitRateFailed = "通信速度の設定でエラーが発生しました";
inline constexpr const char* kCharSizeFailed = "通信ビット数の設定でエラーが発生しました";
inline constexpr const char* kParityFailed = "通信パリティチェックの設定でエラーが発生しました";
inline constexpr const char* kStopBitFailed = "通信ストップビット数の設定でエラーが発生しました";
inline constexpr const char* kFlowCtrlFailed = "通信フロー制御の設定で失敗しました";
inline constexpr const char* kTimeOutsFailed = "通信タイムアウト時間の設定で失敗しました";
inline constexpr const char* kBufLenFailed = "通信用ポートのバッファを準備できませんでした";

}  // namespace comm_messages
