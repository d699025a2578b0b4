// The application object: message processing on request.
#include <QCoreApplication>
#include <QThread>

#include "platform/vcl/forms.h"
#include "platform/win32/messages.h"

namespace {

// Qt events may only be pumped on the thread that owns the Qt application.
bool OnQtApplicationThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void TApplication::ProcessMessages() {
  const bool pumpQt = OnQtApplicationThread();
  // A handled message may send or post further ones (and a Qt event may
  // queue a win32 message); go round until both sides are quiet.
  for (;;) {
    bool handled = ProcessThreadMessages();
    if (pumpQt) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (!handled) break;
  }
}

static TApplication TheApplication;
TApplication* Application = &TheApplication;
