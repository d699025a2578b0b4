// Test support: a timer in the Qt loop looks for the active modal dialog and
// answers it with the next queued answer.
#include "platform/vcl/modal_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QPrintDialog>
#include <QTimer>

#include <deque>

#include "platform/vcl/qt_bridge.h"

namespace modal_answers {
namespace {

enum class Kind { ChooseFile, PrintToPdf, Cancel, Acknowledge };

struct Answer {
  Kind kind;
  std::string path;
  AnsiString* message = nullptr;
};

// A dialog left without an answer this long is cancelled, so that a test
// that expected no dialog fails instead of hanging.
constexpr int kUnansweredLimitMs = 5000;

struct State {
  std::deque<Answer> queue;
  int mismatches = 0;
  QPointer<QTimer> timer;
  QPointer<QWidget> waiting;  // the modal dialog seen without an answer
  QElapsedTimer waitingSince;
};

State& TheState() {
  static State state;
  return state;
}

void Close(QWidget* modal) {
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
}

bool Apply(const Answer& answer, QWidget* modal) {
  switch (answer.kind) {
    case Kind::Cancel:
      Close(modal);
      return true;
    case Kind::ChooseFile: {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) return false;
      // Typed into the name field, as a user does; the dialog resolves it
      // against the folder it shows.
      const QString typed = QString::fromStdString(answer.path);
      if (auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        nameField->setText(typed);
      } else {
        dialog->selectFile(typed);
      }
      static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
      return true;
    }
    case Kind::PrintToPdf: {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
      auto* fileName = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
      if (printers == nullptr || fileName == nullptr) return false;
      // Printing to a file is the list's last entry, after the printers; a
      // printer may well have "PDF" in its name (a cups-pdf queue has).
      printers->setCurrentIndex(printers->count() - 1);
      if (!fileName->isEnabled()) return false;  // a printer, not the file
      fileName->setText(QString::fromStdString(answer.path));
      dialog->accept();
      return true;
    }
    case Kind::Acknowledge: {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) return false;
      if (answer.message != nullptr) *answer.message = vcl_qt::FromQString(box->text());
      QAbstractButton* button = box->defaultButton();
      if (button == nullptr) button = box->buttons().value(0);
      if (button != nullptr) {
        button->click();
      } else {
        box->accept();
      }
      return true;
    }
  }
  return false;
}

void Poll() {
  State& state = TheState();
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) {
    state.waiting = nullptr;
    return;
  }
  if (state.queue.empty()) {
    if (state.waiting != modal) {
      state.waiting = modal;
      state.waitingSince.start();
    } else if (state.waitingSince.elapsed() > kUnansweredLimitMs) {
      ++state.mismatches;
      state.waiting = nullptr;
      Close(modal);
    }
    return;
  }
  const Answer answer = state.queue.front();
  state.queue.pop_front();
  state.waiting = nullptr;
  if (!Apply(answer, modal)) {
    ++state.mismatches;
    Close(modal);
  }
}

void Queue(Answer answer) {
  vcl_qt::EnsureGuiApplication();
  State& state = TheState();
  state.queue.push_back(std::move(answer));
  if (state.timer == nullptr) {
    state.timer = new QTimer(QCoreApplication::instance());
    state.timer->setInterval(10);
    QObject::connect(state.timer, &QTimer::timeout, &Poll);
    state.timer->start();
  }
}

}  // namespace

void ChooseFile(const std::string& nativePath) { Queue({Kind::ChooseFile, nativePath}); }
void PrintToPdf(const std::string& nativePath) { Queue({Kind::PrintToPdf, nativePath}); }
void Cancel() { Queue({Kind::Cancel, {}}); }
void Acknowledge(AnsiString* message) { Queue({Kind::Acknowledge, {}, message}); }
int Pending() { return static_cast<int>(TheState().queue.size()); }
int Mismatches() { return TheState().mismatches; }
void Reset() {
  TheState().queue.clear();
  TheState().mismatches = 0;
}

}  // namespace modal_answers
