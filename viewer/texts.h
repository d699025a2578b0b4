// Every text of the main window and its commands, as the code page 932
// (Shift-JIS) bytes that the system handles; the readable text is beside each.
#pragma once

namespace texts {

inline constexpr char FormCaption[] = "PLOTIX Disp";

// Button captions at rest.
inline constexpr char DisplayCaption[] = "\x83\x66\x81\x5b\x83\x5e\x95\x5c\x8e\xa6";  // データ表示
inline constexpr char ReceiveCaption[] = "\x83\x66\x81\x5b\x83\x5e\x8e\xf3\x90\x4d";  // データ受信
inline constexpr char PrintCaption[] = "\x88\xf3\x8d\xfc";                            // 印刷
inline constexpr char ClearCaption[] = "\x89\xe6\x96\xca\x8f\xc1\x8b\x8e";            // 画面消去

// Button captions while a command runs.
inline constexpr char DrawingCaption[] = "\x95\x60\x89\xe6\x92\x86";                   // 描画中
inline constexpr char WaitingCaption[] = "\x8e\xf3\x90\x4d\x91\xd2\x82\xbf";           // 受信待ち
inline constexpr char ReceivingCaption[] = "\x8e\xf3\x90\x4d\x92\x86";                 // 受信中

// The label before any file was chosen: 26 blanks, which give it its size.
inline constexpr char EmptyLabelCaption[] = "                          ";

// The display dialog's one filter entry.
inline constexpr char HpglFilter[] = "HPGL\x83\x74\x83\x40\x83\x43\x83\x8b|*.HPG";  // HPGLファイル|*.HPG
// The folder the display dialog opens in; the capture writes into the same one.
inline constexpr char DisplayFolder[] = "c:\\PLOTIX";
inline constexpr char CaptureFolder[] = "c:\\plotix\\";
inline constexpr char CaptureExtension[] = ".HPG";
inline constexpr char TimeStampPattern[] = "yymmddhhnn";

// The window's font.
inline constexpr char FontName[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック

// Written on the window when a capture ends.
inline constexpr char ReceiveEnd[] = "Receive end.";

}  // namespace texts
