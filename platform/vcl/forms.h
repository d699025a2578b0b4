// The application object and forms.
//
// The main thread's message pump is Qt's event loop. Initialize() makes the
// Qt application if there is none yet and hooks the win32 layer's message
// queues of the calling (main) thread into it, so messages that other threads
// send to the main thread's windows are handled by the loop, by
// ProcessMessages and inside modal dialogs.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "platform/win32/types.h"

class TForm;
class TPopupMenu;

// What a modal form returns: the button that closed it.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// Virtual key codes of OnKeyDown.
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_ESCAPE = 0x1B;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the Qt application when none exists and installs the main
  // thread's message waker. Call once from the main thread, before any form.
  void Initialize();

  // The name of the program's menu entry, its .desktop file without the
  // ending: on Wayland the windows' app id, by which a dock matches them to
  // the entry. Call before the first window is shown.
  void SetDesktopFileName(const AnsiString& name);

  // Creates a form owned by the application; the first becomes MainForm.
  // Its OnCreate runs after its constructor has built its controls.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    reference = new TFormClass(this);
    AddForm(reference);
  }
  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and runs the message loop until it is closed; then
  // destroys the forms that the application owns (their OnDestroy runs).
  // While it runs, SIGTERM, SIGINT and SIGHUP close the main form as its
  // window's close button does (OnCloseQuery may put that off), and set
  // EndRequested.
  void Run();
  // True once a termination signal asked the running application to end:
  // long waits (a capture's) end early then.
  bool EndRequested() const;
  // Ends Run's loop, and every modal loop nested in it, once control returns
  // to them; no window is asked. From then until the next Run, a modal
  // window (ShowModal) or dialog returns at once, cancelled, so that nothing
  // waits for a user while the program ends.
  void Terminate();
  bool Terminated() const;

  // Handles every pending message of the calling thread: the win32 layer's
  // sent and posted messages, and, where a Qt application exists and this is
  // its thread, its events (repaints, clicks). Returns when nothing is
  // pending. Works without any Qt application.
  void ProcessMessages();
  // Handles pending messages, then sleeps until the manual-reset Event is
  // set, a message or a window event arrives, or Milliseconds pass, and
  // handles what came. A wait that keeps the window alive without waking
  // the thread every millisecond. The event stays set.
  void HandleMessagesUntilSet(HANDLE Event, DWORD Milliseconds);

  // Reports the exception being handled (call inside a catch block): to
  // OnException when set, else through ShowException.
  void HandleException(TComponent* sender);
  // A modal message box with the exception's message; on standard error
  // instead once a termination signal came or the application terminated.
  void ShowException(const Exception& error);
  std::function<void(TComponent* sender, const Exception& error)> OnException;

  // The title of message boxes.
  AnsiString Title;

 private:
  friend class TForm;
  void AddForm(TForm* form);
  void FormDestroyed(TForm* form);
  void WatchEndSignals();
  void UnwatchEndSignals();
  TForm* FMainForm = nullptr;
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

extern TApplication* Application;

// The screen's area for windows (less docks and panels), and its logical
// pixels per inch; of the primary screen. Empty, and 96, without a screen.
TRect ScreenWorkArea();
int ScreenPixelsPerInch();

// A top-level window. Left and Top place its outer frame on the screen;
// Width and Height are its outer size, frame and title bar included;
// ClientWidth and ClientHeight the area its controls live in.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const;
  int ClientHeight() const;

  TColor Color() const { return FColor; }
  void SetColor(TColor color);

  // Draws on the window's surface, over its controls. What is drawn there
  // stays until the area beneath is repainted by a control (an image that
  // changes) and is never part of any control.
  TCanvas* Canvas();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // Asked before the window closes (Close, or the user); a handler that sets
  // CanClose to false keeps the window open.
  std::function<void(TComponent* Sender, bool& CanClose)> OnCloseQuery;
  // True when the window may close: OnCloseQuery, if set, agrees.
  bool CloseQuery();
  // Run OnCreate / OnDestroy once each; CreateForm and destruction call them.
  void DoCreate();
  void DoDestroy();

  void Show();
  void Hide();
  // Closes the window; closing the main form ends the application's loop.
  void Close();

  // Shows the window modal to the application and handles messages until
  // ModalResult becomes other than mrNone (a button with a ModalResult sets
  // it) or the window is closed (mrCancel); then hides it and returns it.
  // Once the application is terminated it returns mrCancel.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int result);
  bool Modal() const { return FModal; }

  // The menu of a right click on the window or on a control of it; the
  // items it holds when it is set also answer their shortcuts while the
  // window is active. Not owned; nullptr for none.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu);

  // The client area changed its size (the user, or SetBounds); ClientWidth
  // and ClientHeight give the new one. What it raises goes to the
  // application.
  TNotifyEvent OnResize;

  // A key pressed in the window that no control took (Escape, Enter, ...),
  // as its virtual key code; keys without one are not reported.
  std::function<void(TComponent* Sender, WORD& Key)> OnKeyDown;

  // Files dropped on the window, as native absolute paths (bytes, as the
  // file system has them). The window takes drops of local files while this
  // is set; it is called after the drop has returned to the drag source, and
  // what it raises goes to the application.
  std::function<void(TComponent* Sender, const std::vector<AnsiString>& Files)> OnDropFiles;

 protected:
  void CaptionChanged() override;
  void ApplyFont() override;
  void ControlInserted(TControl* control) override;
  bool IsWindow() const override { return true; }
  void ControlInvalidated(TControl* control) override;

 private:
  TColor FColor = clBtnFace;
  int FModalResult = mrNone;
  bool FModal = false;
  TPopupMenu* FPopupMenu = nullptr;
  bool FCreated = false;
  bool FDestroyed = false;
  struct FormImpl;
  std::unique_ptr<FormImpl> FForm;
};
