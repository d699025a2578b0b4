// The texts of the display's additions: the dialog "描画方式", the context
// menu's items "全体表示" and "画像を保存…", and their messages, as readable
// UTF-8. %1, %2, ... are filled by settings_texts::Substitute. The window
// shows each through Tr (see window/texts.h).
#pragma once

#include "platform/vcl/translations.h"

namespace display_texts {

// A text of this file in the user's language.
inline AnsiString Tr(const char* Source) { return Translate("display_texts", Source); }

// The dialog "描画方式" and its item in the context menu.
inline constexpr char DialectDialogCaption[] = "描画方式";
inline constexpr char DialectItemCaption[] = "描画方式...";
// The choices in the order of the settings' dialects: plotix, standard, auto.
inline constexpr const char* DialectChoices[] = {"本機 (PLOTIX)", "標準 HP-GL", "自動判別"};

// The whole picture, scaled into the window.
inline constexpr char FitItemCaption[] = "全体表示";

// Saving the picture of the file last displayed.
inline constexpr char SaveItemCaption[] = "画像を保存…";
inline constexpr char SaveFilter[] = "PNG 画像|*.png|SVG 画像|*.svg|PDF 文書|*.pdf";
// translate off: a file name's extension.
inline constexpr char SaveDefaultExtension[] = "png";
// translate on
inline constexpr char NothingToSave[] =
    "保存する画像がありません。先に「データ表示」でファイルを表示してください。";
inline constexpr char UnknownPictureFormat[] =
    "画像の形式は拡張子で決まります: .png, .svg, .pdf のどれかにしてください: %1";
inline constexpr char CannotMakePicture[] = "%1 の画像を作れません。";
inline constexpr char CannotSavePicture[] = "画像を %1 に保存できません: %2";
// After the files of a plot of several pages: the later pages' names follow.
inline constexpr char LaterPagesSaved[] =
    "%1 ページあるので、2 ページ目からは別のファイルに保存しました:";

}  // namespace display_texts
