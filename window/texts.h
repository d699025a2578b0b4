// Every text of the main window and its commands, in the system code page
// (UTF-8).
#pragma once

namespace texts {

inline constexpr char FormCaption[] = "PLOTIX Disp";

// Button captions at rest.
inline constexpr char DisplayCaption[] = "データ表示";
inline constexpr char ReceiveCaption[] = "データ受信";
inline constexpr char PrintCaption[] = "印刷";
inline constexpr char ClearCaption[] = "画面消去";

// Button captions while a command runs.
inline constexpr char DrawingCaption[] = "描画中";
inline constexpr char WaitingCaption[] = "受信待ち";
inline constexpr char ReceivingCaption[] = "受信中";

// The label before any file was chosen: 26 blanks, which give it its size.
inline constexpr char EmptyLabelCaption[] = "                          ";

// The display dialog's one filter entry.
inline constexpr char HpglFilter[] = "HPGLファイル|*.HPG";
// The folder the display dialog opens in; the capture writes into the same one.
inline constexpr char DisplayFolder[] = "c:\\PLOTIX";
inline constexpr char CaptureFolder[] = "c:\\plotix\\";
inline constexpr char CaptureExtension[] = ".HPG";
inline constexpr char TimeStampPattern[] = "yymmddhhnn";

// The window's font.
inline constexpr char FontName[] = "ＭＳ Ｐゴシック";

// Written on the window when a capture ends.
inline constexpr char ReceiveEnd[] = "Receive end.";

// Listening: the context menu's item, the receive button's caption while
// it listens, and what the label adds to the last file's name.
inline constexpr char ListenItemCaption[] = "連続受信";
inline constexpr char ListeningCaption[] = "連続受信中";
inline constexpr char PlotsStoredBefore[] = "  (保存 ";
inline constexpr char PlotsStoredAfter[] = " 件)";
// Inside the brackets, when answers could not be sent within the transmit
// time-out and were dropped.
inline constexpr char AnswersDropped[] = " 件、応答破棄 ";

// The message after a capture whose device went away: what was kept, where.
inline constexpr char DeviceGone[] = "The device went away during the capture.";
inline constexpr char NothingStored[] = "Nothing was received; no file was kept.";
inline constexpr char ByteStoredIn[] = " byte was stored in ";
inline constexpr char BytesStoredIn[] = " bytes were stored in ";

// A GPIB adapter was chosen, but nothing answered its "++ver" on the port.
inline constexpr char NoGpibAdapter[] =
    "No GPIB adapter answered on port \"%1\": check the port and that a Prologix-compatible "
    "adapter (or an AR488) is plugged in, or choose no adapter for a serial line.";

// The message after a drop that held no HP-GL file; the names follow, one a line.
inline constexpr char NoHpglFileDropped[] =
    "Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:";

}  // namespace texts
