// The main window TForm1 and the state that its commands share.
//
// The window builds its controls from its stored layout (main_form_layout.h)
// and binds their events to its handlers by name. Its commands:
// - Button1Click, display: choose an .HPG file, draw it over PlotBitmap,
//   show the bitmap in Image1 and put it on the clipboard.
// - Button2Click, capture (capture.cpp): receive one plot from the port of
//   the line settings (line_settings.h; COM1 by default) into
//   c:\plotix\yymmddhhnn.HPG (or yymmddhhnn-N.HPG when that name is taken).
//   A capture that stored nothing leaves no file; one whose device went away
//   keeps what it stored and then says so in a message box.
// - Button3Click, print: print the file last chosen for display, one page.
// - Button4Click, clear: whiten PlotBitmap and show it.
// - LineSettingsClick, from the context menu or Ctrl+L: the dialog
//   "通信設定"; confirmed settings are saved to the settings file.
// - ListenClick, "連続受信" in the context menu or Ctrl+R (listening.cpp):
//   the port stays open and every plot the instrument sends goes to a file
//   of its own, named as a capture's, and is displayed as the display draws
//   it: drawn on a thread of its own (listened_draw.h) while the port goes
//   on being read, and shown when its picture is ready. It reads on the
//   component's receive events and a timer. A standard plot's output
//   instructions are answered over the port, and its page ends end it
//   (listened_plot.h). A standard-looking plot while no dialect was ever
//   chosen asks the display's question, which waits for nothing.
// - DialectClick, "描画方式..." in the context menu or Ctrl+D: the dialog
//   "描画方式"; the choice is saved as [Display] Dialect.
// - FitClick, "全体表示" in the context menu: the picture shows the whole
//   500 x 500 plot scaled into it, and grows with the window; saved as
//   [Display] Fit (display.cpp, as the two around it). Off (the default), the window is the
//   original one.
//   With it on, a standard file is shown in a plot view (view.cpp) drawn
//   at the view's own resolution, as plotix-render draws a PNG of that
//   size; it zooms (Ctrl++, Ctrl+-, Ctrl+0 whole, Ctrl+1 real size,
//   Ctrl+wheel, pinch), pans (wheel, scroll bars, dragging, arrows), turns
//   pages (Page Down, Page Up, Home, End), goes back and forth through the
//   plots displayed in this run (Alt+Left, Alt+Right, the last 100), and
//   lays a second file over the one shown ("重ねて表示…"; Esc removes it).
//   The window then opens at its last size ([Display] WindowWidth and
//   WindowHeight) or two thirds of the screen.
// - SavePictureClick, "画像を保存…" in the context menu or Ctrl+S:
//   the file last displayed as PNG, SVG or PDF, as plotix-render draws it.
// - LanguageClick, "言語 (Language)..." in the context menu: the dialog
//   "言語"; the choice is saved as [Display] Language and the window's
//   texts change at once (window/language.h).
// Every text shown goes through the catalog of the language loaded (the
// Tr of window/texts.h and its siblings); none loaded, the source texts.
// Display follows the dialect of the settings (plot/plot_file.h): a file
// of the instrument's dialect is drawn over PlotBitmap as it always was, and
// the picture shows its top-left 369 x 369 pixels; a standard file is drawn
// fitted into a white PlotBitmap, and the picture shows the whole bitmap
// scaled down into its area.
// With a GPIB adapter in the line settings ([Capture] Adapter=prologix),
// capture and listening set the adapter up as a plotter on the bus when they
// open the port (comm/gpib_adapter.h), and a port where no adapter answers is
// freed with a message that names it.
// Escape ends listening, or the wait of a capture for its first byte.
// Every command runs on the main thread inside its click handler; errors
// leave the handler as exceptions, which the application shows. A capture
// processes messages while it waits, so the other commands run nested in it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/file_read.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/runtime.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/zoom_view.h"
#include "plot/plot_file.h"
#include "settings/line_settings.h"
#include "window/dialect_question.h"
#include "window/listened_draw.h"
#include "window/listened_plot.h"

class TCommX;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* Owner);
  ~TForm1() override;

  // Components, created from the stored layout in the order of the layout.
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button4 = nullptr;
  TImage* Image1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TCommX* CommX1 = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;
  TLabel* Label1 = nullptr;

  void Button1Click(TComponent* Sender);
  void Button2Click(TComponent* Sender);
  void Button3Click(TComponent* Sender);
  void Button4Click(TComponent* Sender);
  void LineSettingsClick(TComponent* Sender);
  void ListenClick(TComponent* Sender);
  void DialectClick(TComponent* Sender);
  void FitClick(TComponent* Sender);
  void SavePictureClick(TComponent* Sender);
  void LanguageClick(TComponent* Sender);
  void FormResize(TComponent* Sender);
  void FormKeyDown(TComponent* Sender, WORD& Key);
  void OnCreate(TComponent* Sender);
  void OnDestroy(TComponent* Sender);

  // True from the start of a capture to the end of its clean-up.
  bool Capturing() const { return FCapturing; }

  // Listening: opens the port with the line settings (an ECommError with
  // the capture's message when it cannot; nothing while a capture runs or
  // it listens already). Stopping stores and displays a plot in progress
  // and frees the port. A port that fails ends listening with the capture's
  // message, every byte stored.
  void StartListening();
  void StopListening();
  bool Listening() const { return FListening; }
  int PlotsStored() const { return FPlotsStored; }
  // Answers dropped since listening began: not sent within the transmit
  // time-out (the label counts them too).
  int AnswersDropped() const { return FAnswersDropped; }
  const AnsiString& LastPlotFile() const { return FLastPlotFile; }
  // A listened plot waits for the answer to the question of standard files.
  bool ListenedPlotAwaitsAnswer() const { return FListenAsking; }
  // Told on the drawing thread as a listened plot's draw begins (tests hold
  // a draw there).
  std::function<void()> OnListenedDrawStart;

  // Line settings given on the command line for this run; they win over
  // the settings file.
  TLineOverrides LineOverrides;
  // The settings a capture uses now: the file's (the defaults when there is
  // none, or when it is damaged, which is reported), then the overrides.
  TLineSettings CaptureLineSettings();
  // The settings as a dialog shows them: a damaged file's good lines (its
  // problem reported first), then the overrides.
  TLineSettings DialogLineSettings();

  // The settings of the display now: the file's (the defaults when there is
  // none or it is damaged; a capture or a dialog reports that), then the
  // overrides. The file's are kept as read, and read again only when the
  // file changed since (a dialog saved it, or it was edited meanwhile).
  TLineSettings DisplaySettings();
  // Takes up [Display] Fit of DisplaySettings(): at creation, and again once
  // the command line's overrides are set.
  void ApplyDisplaySettings();

  // Draws the file as display does after its dialog, in the dialect of the
  // settings: for a file named on the command line, dropped, or stored by a
  // capture (listening draws its plots on a thread of its own, alike). Plotix: over PlotBitmap. Standard: fitted
  // into a white PlotBitmap; a file cut short is shown and copied as far as
  // it was drawn, and then the error is raised. Shows PlotBitmap and copies
  // it to the clipboard. A damaged settings file is reported first, as a
  // capture reports it, unless ReportSettingsProblem is false (a capture or
  // listening, which told it already when they began).
  void DisplayPlotFile(const AnsiString& FileName, bool ReportSettingsProblem = true);
  // The file last displayed (empty before the first display) and the
  // dialect it was drawn in.
  const AnsiString& DisplayedFile() const { return FDisplayedFile; }
  TDialect DisplayedDialect() const { return FDisplayedDialect; }

  // The whole picture scaled into the window, which may grow (on), or the
  // original view (off). Does not save the setting; FitClick does.
  bool FitView() const { return FFitView; }
  void SetFitView(bool Fit);

  // Writes the picture of the file last displayed to FileName (a native
  // path), in the format of its extension (.png, .svg, .pdf, any letter
  // case), in the dialect it was displayed in, as plotix-render writes it
  // (the instrument's dialect from the first colour of the pen cycle). Each
  // file is written whole or not at all; later pages of a standard PNG or
  // SVG go beside it as NAME-2.ext, NAME-3.ext, ... Returns the names
  // written. When some of the names exist, the user is asked once whether
  // to replace them all; No saves nothing and returns no names. Notes, when
  // given, receives what else the user should be told: a file of more than
  // kMaxPlotPages pages of which only those were saved, SVG and PDF pages
  // scaled down to a size viewers open (plot/plot_export.h). Raises an
  // Exception with the message for the user when nothing was displayed,
  // the extension is none of the three, or a file cannot be written; a file
  // cut short is saved as far as it was drawn, and then its error is raised.
  std::vector<AnsiString> SavePicture(const AnsiString& FileName, AnsiString* Notes = nullptr);
  // Dropped files: the first HP-GL file (.hpg, .hpgl, .plt) is displayed;
  // when there is none, an Exception names the files that were dropped.
  void DropFiles(const std::vector<AnsiString>& Files);

  // Shows the window's texts in the language loaded now: the captions of
  // the buttons (as the command running has them) and of the menu's items.
  void ShowTexts();

  // The window's context menu and its one item, "通信設定" (Ctrl+L too).
  // Not among the stored components: the window's layout is the original's.
  TPopupMenu* PopupMenu1() const { return FPopupMenu.get(); }
  TMenuItem* LineSettingsItem() const { return FLineSettingsItem.get(); }
  TMenuItem* ListenItem() const { return FListenItem.get(); }
  TMenuItem* DialectItem() const { return FDialectItem.get(); }
  TMenuItem* FitItem() const { return FFitItem.get(); }
  TMenuItem* SavePictureItem() const { return FSavePictureItem.get(); }
  TMenuItem* LanguageItem() const { return FLanguageItem.get(); }
  // The dialog of "画像を保存…".
  TSaveDialog* SaveDialog1() const { return FSaveDialog.get(); }

  // The plot view (view.cpp): shown instead of Image1 while "全体表示" is
  // on and the file displayed is a standard one.
  TZoomView* View1 = nullptr;
  bool ViewShown() const;
  // The page shown (0-based) and the pages of the file shown.
  std::size_t ViewPage() const { return FViewPage; }
  std::size_t ViewPageCount() const;
  // Shows that page whole (a page beyond the last: the last).
  void ShowViewPage(std::size_t Page);
  // The files displayed in this run, oldest first (the last kMaxRunPlots),
  // and the one shown among them.
  static constexpr std::size_t kMaxRunPlots = 100;
  const std::deque<AnsiString>& RunPlots() const { return FRunPlots; }
  std::size_t RunPlotShown() const { return FRunPlotShown; }
  // Displays the plot before or after the one shown, as display does.
  void ShowRunPlot(int Step);
  // Lays the standard file over the one shown, in kOverlayTint; an
  // Exception when it is not standard HP-GL or cannot be read.
  void OverlayPlotFile(const AnsiString& FileName);
  void RemoveOverlay();
  const AnsiString& OverlayFile() const { return FOverlayFile; }
  static constexpr TColor kOverlayTint = 0x0070FF;  // orange
  // The view's commands, in the context menu while "全体表示" is on.
  const std::vector<TMenuItem*>& ViewItems() const { return FViewItemList; }
  void OverlayClick(TComponent* Sender);

 private:
  void LoadLayout();
  void ConfigureCommX(const TLineSettings& Settings);
  // Opens the port; a failure raises ECommError with the component's message
  // and a second line on the device (open_failure.h).
  void OpenCommX(const TLineSettings& Settings);
  // With a GPIB adapter chosen, sets the open port's adapter up as a plotter
  // on the bus (comm/gpib_adapter.h) and shows its version in the label.
  // Raises an Exception naming the port when no adapter answered; the
  // caller frees the port.
  void SetUpAdapter(const TLineSettings& Settings);
  // Sends answers to the instrument's output instructions, each as it is
  // framed for what is on the port.
  void CloseQuery(bool& CanClose);
  // Listening's steps (listening.cpp).
  // Takes what the port has queued, for at most one step's time: whether
  // more may be waiting.
  bool ListenDrain();
  void ListenTick();
  // The one way an answer goes to the instrument: sent, held while the
  // transmit queue is full, or dropped.
  void SendAnswer(const std::string& Answer);
  void FlushHeldAnswers();
  void StoreListenBytes(const std::uint8_t* Bytes, int Count);
  // Stores the plot; with Display it waits to be drawn, after those before.
  void EndListenPlot(bool Display);
  // Starts drawing the oldest plot waiting, unless a draw runs or the
  // question is up, and waits a little for its picture while the port
  // brings nothing; a failure is kept for the step's end.
  void DisplayListenedPlot();
  // Takes the picture of the draw when it is done and shows it.
  void TakeListenedPicture();
  void ShowListenedPicture(TListenedPicture& Picture);
  void ListenWindowMessage(TMessage& Message);
  void AskListenedDialect(const AnsiString& FileName);
  void ListenedDialectAnswered(TDialect Dialect);
  // Asks the display's question modally, for listening as well when it has
  // its own question up.
  TDialect AskDisplayedDialect();
  void ShowListenState();
  void CloseListenPort();
  void ArmListenTimer();
  // Shows PlotBitmap in the picture: its top-left, or scaled whole.
  void ShowPlot();
  // Places the picture and the controls under it for the view.
  void PlaceControls();
  // The view's steps (view.cpp).
  void CreateView();
  // Plot: a standard file's recording; Plotix: a file of the instrument's
  // dialect and the pen cycle before it was drawn.
  void ViewDisplayed(std::unique_ptr<TStandardPlot> Plot, std::optional<TPlotBytes> Plotix,
                     std::int32_t PenCycleBefore, bool FromRun);
  void ShowViewOrImage();
  void ShowViewCaption();
  void ViewDrawArea(TCanvas* Canvas, const TViewArea& Area);
  void SetViewMenu(bool On);
  void RestoreWindowSize();
  void SaveWindowSize();
  void ZoomRealSize();
  // View pixels per unit of the instrument's dialect at zoom 1.
  double PlotixViewScale() const;
  // Changes one key of the settings file (merged, every other line kept);
  // false when the user declined to replace an unreadable file.
  bool SaveSetting(const std::function<void(TLineSettings&)>& Change, bool ReportProblem);
  // The user's choice now holds over the command line's for that key.
  void DropOverride(const char* Key);

  // Only one capture runs at a time; a close request that comes during a
  // capture is carried out when the capture has ended, so its file is whole.
  bool FCapturing = false;
  bool FCloseDeferred = false;
  // Escape during the wait for a capture's first byte ends the wait.
  bool FWaitingForFirstByte = false;
  bool FWaitCancelled = false;

  // True when the user chose a dialect: in the settings file, on the
  // command line, or by answering the question of a standard file.
  bool DialectEverChosen() const;
  bool FDialectAnswered = false;
  // The settings file as the display last read it, and its stamp then.
  std::optional<TLineSettingsLoad> FDisplayLoad;
  std::string FDisplayLoadPath;
  TFileStamp FDisplayLoadStamp;

  bool FListening = false;
  TLineSettings FListenSettings;
  std::unique_ptr<TTimer> FListenTimer;
  TByteFile FListenFile;  // the plot in progress; open while FListenStored > 0
  std::uint64_t FListenStored = 0;
  // Where the plot in progress ends, and the answers to its queries.
  std::unique_ptr<ListenedPlot> FListenedPlot;
  bool FAfterMarker = false;  // line ends after a plot's end belong to no plot
  // A plot's display that failed, told once the bytes in hand are stored.
  std::exception_ptr FListenDisplayFailure;
  std::chrono::steady_clock::time_point FListenLastByte;
  // A step of listening runs (a stop then waits for its end), and a stop
  // was asked for meanwhile.
  bool FListenBusy = false;
  bool FListenStopAsked = false;
  // Answers waiting for room in the transmit queue, oldest first, and the
  // answers dropped since listening began.
  struct THeldAnswer {
    std::string bytes;
    std::chrono::steady_clock::time_point made;
  };
  std::deque<THeldAnswer> FHeldAnswers;
  int FAnswersDropped = 0;
  // The capture name of the minute and the next -N to try for it.
  AnsiString FListenNamePath;
  int FListenNextSuffix = 0;
  // Plots stored and not drawn yet, oldest first.
  std::deque<AnsiString> FListenToDisplay;
  // The draw of a listened plot in progress, on its own thread; its picture
  // comes back to FListenWindow.
  std::unique_ptr<TListenedDraw> FListenDraw;
  // The pen cycle and the picture's changes the draw began from.
  std::pair<std::int32_t, std::uint64_t> FListenDrawnOver;
  // Changes of the picture other than listened plots: displays, clearings.
  std::uint64_t FPictureChanges = 0;
  HWND FListenWindow = 0;
  // The question of a standard-looking plot, asked while listening without
  // waiting (or the display's, when that is up): awaited (drawing waits for
  // the answer), and listening's form until it is deleted after the answer.
  bool FListenAsking = false;
  std::unique_ptr<TDialectQuestion> FListenQuestion;
  // The display's own question is up: listening waits for its answer.
  bool FDisplayAsking = false;
  // The plot that the question was asked about.
  AnsiString FListenAsked;
  int FPlotsStored = 0;
  AnsiString FLastPlotFile;
  AnsiString FDisplayedFile;
  TDialect FDisplayedDialect = TDialect::Plotix;
  bool FFitView = false;
  std::unique_ptr<TSaveDialog> FSaveDialog;
  std::unique_ptr<TMenuItem> FListenItem;
  std::unique_ptr<TMenuItem> FLineSettingsItem;
  std::unique_ptr<TMenuItem> FDialectItem;
  std::unique_ptr<TMenuItem> FFitItem;
  std::unique_ptr<TMenuItem> FSavePictureItem;
  std::unique_ptr<TMenuItem> FLanguageItem;
  std::unique_ptr<TPopupMenu> FPopupMenu;
  // The view: the standard plot shown (its recording), its page, the run's
  // files, the overlay.
  std::unique_ptr<TZoomView> FViewControl;
  std::unique_ptr<TStandardPlot> FViewPlot;
  // Or a file of the instrument's dialect, drawn again for each area with
  // the pen cycle as it stood before its display (FDisplayPenCycle).
  std::optional<TPlotBytes> FViewPlotix;
  std::int32_t FViewPenCycle = 0;
  std::int32_t FDisplayPenCycle = 0;
  std::size_t FViewPage = 0;
  std::deque<AnsiString> FRunPlots;
  std::size_t FRunPlotShown = 0;
  bool FShowingRunPlot = false;  // a display that goes back or forth in the run
  std::unique_ptr<TStandardPlot> FOverlayPlot;
  AnsiString FOverlayFile;
  std::vector<std::unique_ptr<TMenuItem>> FViewItems;
  std::vector<TMenuItem*> FViewItemList;
  bool FViewMenuOn = false;
};

// "yymmddhhnn" of the current local date and time.
AnsiString MakeTimeStampName();

// Creates a capture's file, exclusively, so that it never takes or renames a
// file that another capture or anything else holds: under FileName when the
// name is free, else under the first free name that inserts "-1", "-2", ...
// before the extension. Leaves File open for writing and returns the name it
// created. Raises EInOutError when no file can be created (a missing folder).
AnsiString CreateCaptureFile(TByteFile& File, const AnsiString& FileName);
// The same, trying the numbers from NextSuffix on (0: the name itself first)
// and leaving NextSuffix past the number it took: one who creates many files
// under one name tries each number once, not every number from 1 again.
AnsiString CreateCaptureFile(TByteFile& File, const AnsiString& FileName, int& NextSuffix);

// A device path is reached through this COM number, defined for the time of
// a capture or of listening inside this process only (the prefix on disk
// stays as it is).
inline constexpr int DevicePathPortNo = 256;

// What the user is told when the device went away during a capture or while
// listening: how many bytes were kept, and in which file.
AnsiString DeviceGoneMessage(std::uint64_t Stored, const AnsiString& FileName);

extern TForm1* Form1;
extern TBitmap* PlotBitmap;       // the off-screen plot, 500 x 500; OnCreate to OnDestroy
extern AnsiString PlotFileName;   // the file last chosen for display; empty at first
