// Every text of the main window and its commands, in the system code page
// (UTF-8). They are the source texts: the window shows each through Tr, in
// the language of the catalog loaded (window/translations/), and the check
// of the catalogs reads this file (CONTRIBUTING.md says how to add a text).
// %1, %2, ... are filled by settings_texts::Substitute.
#pragma once

#include "platform/vcl/translations.h"

namespace texts {

// A text of this file in the user's language.
inline AnsiString Tr(const char* Source) { return Translate("texts", Source); }

// translate off: the program's name, the same in every language.
inline constexpr char FormCaption[] = "PLOTIX Disp";
// translate on

// Button captions at rest.
inline constexpr char DisplayCaption[] = "データ表示";
inline constexpr char ReceiveCaption[] = "データ受信";
inline constexpr char PrintCaption[] = "印刷";
inline constexpr char ClearCaption[] = "画面消去";

// Button captions while a command runs.
inline constexpr char DrawingCaption[] = "描画中";
inline constexpr char WaitingCaption[] = "受信待ち";
inline constexpr char ReceivingCaption[] = "受信中";

// translate off: blanks only.
// The label before any file was chosen: 26 blanks, which give it its size.
inline constexpr char EmptyLabelCaption[] = "                          ";
// translate on

// The display dialog's one filter entry.
inline constexpr char HpglFilter[] = "HPGLファイル|*.HPG";
// translate off: names of files and folders, and the window's font.
// The folder the display dialog opens in; the capture writes into the same one.
inline constexpr char DisplayFolder[] = "c:\\PLOTIX";
inline constexpr char CaptureFolder[] = "c:\\plotix\\";
inline constexpr char CaptureExtension[] = ".HPG";
inline constexpr char TimeStampPattern[] = "yymmddhhnn";

// The window's font.
inline constexpr char FontName[] = "ＭＳ Ｐゴシック";

// Written on the window when a capture ends; drawn on the plot, as the
// original wrote it, in every language.
inline constexpr char ReceiveEnd[] = "Receive end.";
// translate on

// Listening: the context menu's item, the receive button's caption while
// it listens, and what the label adds to the last file's name.
inline constexpr char ListenItemCaption[] = "連続受信";
inline constexpr char ListeningCaption[] = "連続受信中";
// %1 the file, %2 the number of plots stored.
inline constexpr char PlotsStored[] = "%1  (保存 %2 件)";
// The same when answers could not be sent within the transmit time-out and
// were dropped: %3 the number dropped.
inline constexpr char PlotsStoredAnswersDropped[] = "%1  (保存 %2 件、応答破棄 %3 件)";

// The message after a capture whose device went away: what was kept, where.
inline constexpr char DeviceGone[] = "The device went away during the capture.";
inline constexpr char NothingStored[] = "Nothing was received; no file was kept.";
// %1 the number of bytes, %2 the file.
inline constexpr char ByteStoredIn[] = "%1 byte was stored in %2.";
inline constexpr char BytesStoredIn[] = "%1 bytes were stored in %2.";

// A GPIB adapter was chosen, but nothing answered its "++ver" on the port.
inline constexpr char NoGpibAdapter[] =
    "No GPIB adapter answered on port \"%1\": check the port and that a Prologix-compatible "
    "adapter (or an AR488) is plugged in, or choose no adapter for a serial line.";

// The message after a drop that held no HP-GL file; the names follow, one a line.
inline constexpr char NoHpglFileDropped[] =
    "Only HP-GL files (.hpg, .hpgl, .plt) are displayed; not:";
// After the first names shown: how many more were dropped.
inline constexpr char MoreFilesDropped[] = "(%1 more)";

// A folder that the first start could not make: %1 the folder as the window
// names it, %2 the folder on this computer, %3 why.
inline constexpr char CaptureFolderNotMade[] =
    "Captures are stored in %1, which is %2 on this computer, but that folder could not be made "
    "(%3). Set PLOTIX_PREFIX to a folder you may write to";

// The context menu's item and the dialog that choose the window's language.
inline constexpr char LanguageItemCaption[] = "言語 (Language)...";
inline constexpr char LanguageDialogCaption[] = "言語";
// The choices in the order of the settings' languages: auto, ja, en.
inline constexpr const char* LanguageChoices[] = {"システムの言語", "日本語", "English"};

}  // namespace texts
