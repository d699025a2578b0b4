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
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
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
  if (result.toStdString() != native) return QString();
  return result;
}

}  // namespace

bool TOpenDialog::Execute() {
  vcl_qt::EnsureGuiApplication();
  QFileDialog dialog(nullptr, vcl_qt::ToQString(Title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, true);  // no renaming or deleting in an open dialog
  const QStringList filters = NameFilters(Filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  const QString folder = NativeFolder(InitialDir);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  if (!FileName.empty()) dialog.selectFile(vcl_qt::ToQString(FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  FileName = vcl_qt::FromQString(QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath()));
  return true;
}

bool TPrintDialog::Execute() {
  vcl_qt::EnsureGuiApplication();
  QPrintDialog dialog(&Printer()->GetImpl()->Device());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  return dialog.exec() == QDialog::Accepted;
}

void ShowMessage(const AnsiString& Text) {
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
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
  if (app == nullptr || QThread::currentThread() != app->thread()) {
    std::fprintf(stderr, "%s\n", Text.c_str());
    return false;
  }
  const QString title = Application->Title.empty() ? QCoreApplication::applicationName()
                                                   : vcl_qt::ToQString(Application->Title);
  QMessageBox box(QMessageBox::Question, title, vcl_qt::ToQString(Text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
