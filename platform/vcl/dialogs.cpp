// The open and print dialogs: Qt's own, modal.
#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QPrintDialog>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include "platform/vcl/forms.h"
#include "platform/vcl/printer_impl.h"
#include "platform/vcl/qt_bridge.h"
#include "platform/win32/prefix.h"

namespace {

// "HPGL files|*.HPG;*.PLT|All|*.*" -> {"HPGL files (*.HPG *.PLT)", "All (*)"}
QStringList NameFilters(const AnsiString& filter) {
  const QStringList parts = vcl_qt::ToQString(filter).split(QLatin1Char('|'));
  QStringList result;
  // Reads description and pattern list in pairs; a last description without patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // Qt matches "*.*" only against names that contain a dot, so it becomes "*" to take in files
      // without an extension.
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    result << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return result;
}

// The folder as Qt names it; empty when Qt cannot name it: a name that is not
// UTF-8 would come back with U+FFFD in it, which names another folder.
QString NativeFolder(const AnsiString& folder) {
  if (folder.empty()) return QString();
  const std::string native = prefix::NativePath(folder);
  const QString result = vcl_qt::ToQString(native);
  // The round trip through QString shows whether a byte was lost in the conversion.
  if (result.toStdString() != native) return QString();
  return result;
}

// The extension of a filter entry's first pattern: "PNG (*.png *.PNG)" ->
// "png"; empty for "*" and the like.
QString FilterExtension(const QString& entry) {
  // The last parenthesis opens the patterns, so a description may hold its own: "Plots (old)
  // (*.plt)" gives "plt".
  const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
  if (open < 0) return QString();
  const QString first =
      entry.mid(open + 1).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(')'));
  // The text after the first "*." must be literal: "*.tar.gz" yields "tar.gz", while "*", "*.HP*"
  // and "*.pl?" yield nothing.
  if (!first.startsWith(QLatin1String("*.")) || first.indexOf(QLatin1Char('*'), 1) >= 0 ||
      first.contains(QLatin1Char('?'))) {
    return QString();
  }
  return first.mid(2);
}

// Shows the dialog set up from the component's properties; true with the
// chosen name and filter written back when the user confirmed.
bool RunFileDialog(TOpenDialog& component, QFileDialog::AcceptMode mode) {
  vcl_qt::EnsureGuiApplication();
  QFileDialog dialog(nullptr, vcl_qt::ToQString(component.Title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  if (mode == QFileDialog::AcceptOpen) {
    dialog.setFileMode((component.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, true);  // no renaming or deleting in an open dialog
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative one, hence the inversion: with ofOverwritePrompt set, Qt asks
    // before an existing file is chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(component.Options & ofOverwritePrompt));
  }
  const QString defaultExt = vcl_qt::ToQString(component.DefaultExt);
  dialog.setDefaultSuffix(defaultExt);
  const QStringList filters = NameFilters(component.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and is brought into range: with three filters, 0 selects the first
    // and 9 the third.
    const int index = std::clamp(component.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
    dialog.selectNameFilter(filters[index]);
    if (mode == QFileDialog::AcceptSave) {
      // A name typed without an extension takes the chosen filter's.
      const auto follow = [&dialog, defaultExt](const QString& entry) {
        const QString extension = FilterExtension(entry);
        dialog.setDefaultSuffix(extension.isEmpty() ? defaultExt : extension);
      };
      // Called by hand for the starting filter, since the connection below reports only later
      // choices. A filter without a usable extension falls back to DefaultExt.
      follow(filters[index]);
      QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    }
  }
  const QString folder = NativeFolder(component.InitialDir);
  // A folder that is missing or cannot be named is passed over, and the dialog opens where Qt
  // chooses.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  // Set after the directory, because an absolute FileName brings its own folder and so wins over
  // InitialDir.
  if (!component.FileName.empty()) dialog.selectFile(vcl_qt::ToQString(component.FileName));
  // Cancelling returns before anything is written back, so FileName and FilterIndex keep their old
  // values.
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  // The name is stored absolute and without "." or ".." steps, so it does not depend on a later
  // change of the working directory.
  component.FileName =
      vcl_qt::FromQString(QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath()));
  if (!filters.isEmpty()) {
    // Back to counting from 1. If the selected filter is not in the list, indexOf gives -1, which
    // max turns into 0, and the first filter is reported.
    component.FilterIndex =
        std::max(static_cast<int>(filters.indexOf(dialog.selectedNameFilter())), 0) + 1;
  }
  return true;
}

}  // namespace

bool TOpenDialog::Execute() { return RunFileDialog(*this, QFileDialog::AcceptOpen); }

bool TSaveDialog::Execute() { return RunFileDialog(*this, QFileDialog::AcceptSave); }

bool TPrintDialog::Execute() {
  vcl_qt::EnsureGuiApplication();
  // The dialog works on the shared printer's own device, so what the user sets there stays with
  // that printer after the dialog is gone.
  QPrintDialog dialog(&Printer()->GetImpl()->Device());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  return dialog.exec() == QDialog::Accepted;
}

void ShowMessage(const AnsiString& Text) {
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Qt widgets need a QApplication and may be used only on its thread. In a program without one,
  // or on a worker thread, the text goes to standard error and the call returns without waiting.
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    std::fprintf(stderr, "%s\n", Text.c_str());
    return;
  }
  const QString title =
      Application->Title.empty() ? QCoreApplication::applicationName() : vcl_qt::ToQString(Application->Title);
  QMessageBox box(QMessageBox::Warning, title, vcl_qt::ToQString(Text), QMessageBox::Ok);
  box.exec();
}

bool ConfirmMessage(const AnsiString& Text) {
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Under the same conditions as in ShowMessage nobody can be asked, so the text is printed and
  // the answer is no; callers must treat false as "not confirmed", not as a choice the user made.
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    std::fprintf(stderr, "%s\n", Text.c_str());
    return false;
  }
  const QString title = Application->Title.empty() ? QCoreApplication::applicationName()
                                                   : vcl_qt::ToQString(Application->Title);
  QMessageBox box(QMessageBox::Question, title, vcl_qt::ToQString(Text),
                  QMessageBox::Yes | QMessageBox::No);
  // Confirming takes a deliberate Yes: Enter presses No by default, and Escape or closing the box
  // also counts as No.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
