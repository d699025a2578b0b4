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

// The question at the first standard file while no dialect was chosen.
inline constexpr char StandardFileQuestion[] =
    "このファイルは標準 HP-GL のようです。ほかの測定器やプロット用のプログラムが\n"
    "書く形式です。このようなファイルを標準 HP-GL で描画しますか?";
inline constexpr char StandardFileAnswerStandard[] = "標準 HP-GL (自動判別)";
inline constexpr char StandardFileAnswerPlotix[] = "本機の方式 (PLOTIX)";
// Added to "Read beyond end of file" when the instrument's dialect was used.
inline constexpr char MayBeStandard[] =
    "標準 HP-GL のファイルかもしれません。「描画方式...」(Ctrl+D) で「標準 HP-GL」を選ぶと描画できます。";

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
// Before saving over files that exist: their names follow, asked once for all.
inline constexpr char ReplaceExistingFiles[] = "次のファイルは既にあります。置き換えますか?";
// After the first names of a list that goes on.
inline constexpr char MoreNames[] = "ほか %1 個";
// A file of more pages than are drawn (saved or printed).
inline constexpr char PagesLeftOut[] =
    "このファイルには %1 ページあります。描画するのは最初の %2 ページまでです。";
// SVG and PDF pages too large for viewers; the pages and their scales follow.
inline constexpr char PagesScaledDown[] =
    "実寸では一辺 5.08 m (14,400 pt) を超え、PDF や SVG のビューアーで開けないページは、"
    "縮小して保存しました:";
inline constexpr char PageScale[] = "%1 ページ目 (1:%2)";

// The plot view of a standard file, with "全体表示" on: its commands in the
// context menu, and the label's page count ("name  2 / 5").
inline constexpr char ZoomInItemCaption[] = "拡大";
inline constexpr char ZoomOutItemCaption[] = "縮小";
inline constexpr char WholePageItemCaption[] = "ページ全体";
inline constexpr char RealSizeItemCaption[] = "実寸";
inline constexpr char NextPageItemCaption[] = "次のページ";
inline constexpr char PreviousPageItemCaption[] = "前のページ";
inline constexpr char FirstPageItemCaption[] = "最初のページ";
inline constexpr char LastPageItemCaption[] = "最後のページ";
inline constexpr char BackItemCaption[] = "前のプロット";
inline constexpr char ForwardItemCaption[] = "次のプロット";
inline constexpr char OverlayItemCaption[] = "重ねて表示…";
inline constexpr char PageOfPages[] = "%1  %2 / %3";
inline constexpr char OverlayNeedsStandard[] = "重ねて表示できるのは標準 HP-GL のファイルです: %1";

}  // namespace display_texts
