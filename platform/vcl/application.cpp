// The application object: the Qt application, the main thread's message
// waker, the message loop, message processing on request, the end on a
// termination signal and the reporting of exceptions.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/vcl/qt_bridge.h"
#include "platform/win32/handles.h"
#include "platform/win32/messages.h"

namespace {

// Qt events may only be pumped on the thread that owns the Qt application.
bool OnQtApplicationThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void HandleThreadMessages() {
  try {
    ProcessThreadMessages();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

// A logout (SIGHUP, SIGTERM) or Ctrl+C (SIGINT) ends the program the way
// closing its window does, so that a capture closes its file and its port
// (and the port's exclusive flag is cleared) instead of dying with them.
// The handler only writes to an eventfd, which is safe in a signal handler;
// the loop reads it and closes the main form.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kEndSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];
std::atomic<int> endSignalFd{-1};

extern "C" void OnEndSignal(int) {
  const int savedErrno = errno;
  const int fd = endSignalFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
  }
  errno = savedErrno;
}

}  // namespace

struct TApplication::Impl {
  std::unique_ptr<QApplication> ownApplication;  // when Initialize made it
  // Other threads wake the main thread's loop through an eventfd that the
  // loop watches: a write from any thread, and no object handed between
  // threads inside Qt, whose libraries ThreadSanitizer cannot see into.
  int wakeFd = -1;
  QPointer<QSocketNotifier> wakeNotifier;
  // The termination signals, watched while Run's loop runs.
  int endFd = -1;
  QPointer<QSocketNotifier> endNotifier;
  struct sigaction previousActions[kEndSignalCount] = {};
  bool endRequested = false;
  bool terminated = false;
  QTranslator* qtTranslator = nullptr;  // Qt's own texts, when installed
  int argc = 1;
  char name[16] = "plotix-disp";
  char* argv[2] = {name, nullptr};
};

TApplication::TApplication() : TComponent(nullptr), FImpl(std::make_unique<Impl>()) {}

TApplication::~TApplication() {
  // Without Run, the Qt application made by Initialize would go here, among
  // the static destructors, after Qt's own statics: a crash at exit. The
  // process is ending, so it stays; the pointer keeps it reachable for the
  // leak checker.
  static QApplication* keptAtExit = nullptr;
  keptAtExit = FImpl->ownApplication.release();
  (void)keptAtExit;
}

void TApplication::Initialize() {
  FImpl->terminated = false;
  if (QCoreApplication::instance() == nullptr) {
    FImpl->ownApplication = std::make_unique<QApplication>(FImpl->argc, FImpl->argv);
  }
  // Qt's own dialogs (files, printing, messages) speak the system's
  // language when Qt's translations for it are installed.
  if (FImpl->qtTranslator == nullptr) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), "qt", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(translator);
      FImpl->qtTranslator = translator;
    } else {
      delete translator;
    }
  }
  // Messages sent or posted to the main thread's windows from any thread
  // are handled in the Qt loop, also in nested loops of modal dialogs.
  if (FImpl->wakeFd < 0) FImpl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  const int wakeFd = FImpl->wakeFd;
  if (FImpl->wakeNotifier.isNull() && wakeFd >= 0) {
    FImpl->wakeNotifier =
        new QSocketNotifier(wakeFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(FImpl->wakeNotifier, &QSocketNotifier::activated, [wakeFd] {
      std::uint64_t wakes = 0;
      (void)!::read(wakeFd, &wakes, sizeof wakes);
      HandleThreadMessages();
    });
  }
  SetThreadMessageWaker([wakeFd] {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
  });
}

void TApplication::SetDesktopFileName(const AnsiString& name) {
  QGuiApplication::setDesktopFileName(vcl_qt::ToQString(name));
}

void TApplication::AddForm(TForm* form) {
  if (FMainForm == nullptr) FMainForm = form;
  form->DoCreate();
}

void TApplication::FormDestroyed(TForm* form) {
  if (FMainForm == form) FMainForm = nullptr;
}

void TApplication::WatchEndSignals() {
  FImpl->endRequested = false;
  FImpl->endFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FImpl->endFd < 0) return;  // the signals keep their default: the program ends at once
  const int endFd = FImpl->endFd;
  FImpl->endNotifier =
      new QSocketNotifier(endFd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(FImpl->endNotifier, &QSocketNotifier::activated, [this, endFd] {
    std::uint64_t count = 0;
    (void)!::read(endFd, &count, sizeof count);
    FImpl->endRequested = true;
    // As the user's close: the main form may put it off (a running capture
    // ends first and then closes the form).
    if (FMainForm != nullptr) {
      FMainForm->Close();
    } else {
      Terminate();
    }
  });
  endSignalFd.store(endFd, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kEndSignalCount; ++i) {
    sigaction(kEndSignals[i], &action, &FImpl->previousActions[i]);
  }
}

void TApplication::UnwatchEndSignals() {
  if (FImpl->endFd < 0) return;
  for (int i = 0; i < kEndSignalCount; ++i) {
    sigaction(kEndSignals[i], &FImpl->previousActions[i], nullptr);
  }
  endSignalFd.store(-1, std::memory_order_relaxed);
  delete FImpl->endNotifier.data();
  ::close(FImpl->endFd);
  FImpl->endFd = -1;
}

bool TApplication::EndRequested() const { return FImpl->endRequested; }

void TApplication::Run() {
  const bool loop = FMainForm != nullptr && QCoreApplication::instance() != nullptr;
  FImpl->terminated = false;
  if (loop) {
    WatchEndSignals();
    FMainForm->Show();
    HandleThreadMessages();  // whatever arrived before the loop ran
    QCoreApplication::exec();
  }
  // The forms go while Qt is still there.
  while (!Components().empty()) delete Components().back();
  if (loop) UnwatchEndSignals();
  SetThreadMessageWaker(nullptr);  // no thread writes to the eventfd after this
  delete FImpl->wakeNotifier.data();
  if (FImpl->wakeFd >= 0) ::close(FImpl->wakeFd);
  FImpl->wakeFd = -1;
  FImpl->ownApplication.reset();
}

void TApplication::Terminate() {
  FImpl->terminated = true;
  // Not quit(): Qt would ask every window to close first, and a modal
  // window (which cancels itself instead) would refuse, so the program
  // would go on. exit() ends every loop of the thread, nested ones too.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exit(0);
}

bool TApplication::Terminated() const { return FImpl->terminated; }

void TApplication::ProcessMessages() {
  const bool pumpQt = OnQtApplicationThread();
  // A handled message may send or post further ones (and a Qt event may
  // queue a win32 message); go round until both sides are quiet.
  for (;;) {
    const bool handled = ProcessThreadMessages();
    if (pumpQt) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (!handled) break;
  }
}

void TApplication::HandleMessagesUntilSet(HANDLE Event, DWORD Milliseconds) {
  ProcessMessages();
  const int wakeFd = FImpl->wakeFd;
  if (!OnQtApplicationThread() || wakeFd < 0) {
    // No loop of ours to sleep in: a short wait on the event alone.
    WaitForSingleObject(Event, std::min<DWORD>(Milliseconds, 1));
    return;
  }
  // The event's set writes to the eventfd the loop watches; the timer ends
  // the sleep at the latest after Milliseconds.
  SetEventWaker(Event, [wakeFd] {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
  });
  if (WaitForSingleObject(Event, 0) == WAIT_TIMEOUT) {
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(static_cast<int>(std::min<DWORD>(Milliseconds, 24 * 3600 * 1000)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  SetEventWaker(Event, nullptr);
}

void TApplication::HandleException(TComponent* sender) {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  const auto report = [this, sender](const Exception& error) {
    if (OnException) {
      OnException(sender, error);
    } else {
      ShowException(error);
    }
  };
  try {
    std::rethrow_exception(current);
  } catch (const Exception& error) {
    report(error);
  } catch (const std::exception& error) {
    report(Exception(error.what()));
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const Exception& error) {
  // The platform ends a message with a full stop unless it ends in one (or
  // in a mark below it).
  AnsiString text = error.Message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  // A program asked to end tells on its error output: a box would wait for
  // a user who is not there.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
      !OnQtApplicationThread() || FImpl->endRequested || FImpl->terminated) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  const QString title = Title.empty() ? QCoreApplication::applicationName() : vcl_qt::ToQString(Title);
  QMessageBox box(QMessageBox::Critical, title, vcl_qt::ToQString(text), QMessageBox::Ok);
  box.exec();
}

static TApplication TheApplication;
TApplication* Application = &TheApplication;
