// Shared by the window's tests: a temporary prefix, a window made the way the
// program makes it, answers to its modal dialogs, and byte and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "comm/commx.h"
#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/thread.h"
#include "plot/hpgl_renderer.h"
#include "window/main_form.h"

namespace window_test {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A prefix of its own in a temporary folder, with drive C: and, unless told
// otherwise, the capture folder as setup makes it. With a folder name, the
// prefix is that folder inside the temporary one (a user's home folder with
// such a name, say).
class TempPrefix {
 public:
  explicit TempPrefix(bool withCaptureFolder = true, const std::string& folderName = "") {
    std::string pattern = (fs::temp_directory_path() / "plotix-window-XXXXXX").string();
    top_ = mkdtemp(pattern.data());
    root_ = folderName.empty() ? top_ : top_ / folderName;
    fs::create_directories(root_ / "drive_c");
    fs::create_directories(root_ / "dosdevices");
    if (withCaptureFolder) fs::create_directories(CaptureFolder());
    if (const char* old = std::getenv("PLOTIX_PREFIX")) saved_ = old;
    setenv("PLOTIX_PREFIX", root_.c_str(), 1);
  }
  ~TempPrefix() {
    if (saved_.empty()) {
      unsetenv("PLOTIX_PREFIX");
    } else {
      setenv("PLOTIX_PREFIX", saved_.c_str(), 1);
    }
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  const fs::path& Root() const { return root_; }
  fs::path CaptureFolder() const { return root_ / "drive_c" / "plotix"; }
  // The capture folder's files, sorted by name.
  std::vector<std::string> CaptureFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CaptureFolder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path top_;
  fs::path root_;
  std::string saved_;
};

// Answers the next modal dialog from inside its own event loop.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start();
}

inline void ChooseFile(const fs::path& file) {
  AnswerNextModal([file](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "expected the file dialog";
    dialog->selectFile(QString::fromStdString(file.string()));
    static_cast<QDialog*>(dialog)->accept();
  });
}

inline void CancelDialog() {
  AnswerNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
  });
}

// Chooses printing into a PDF file in the print dialog and confirms it.
inline void PrintToPdf(const fs::path& pdf) {
  AnswerNextModal([pdf](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "expected the print dialog";
    auto* printers = dialog->findChild<QComboBox*>("printers");
    ASSERT_NE(printers, nullptr);
    printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
    auto* fileName = dialog->findChild<QLineEdit*>("filename");
    ASSERT_NE(fileName, nullptr);
    fileName->setText(QString::fromStdString(pdf.string()));
    dialog->accept();
  });
}

// Lines of a command's output.
inline std::string Run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Pages of a PDF file by pdfinfo; 0 when it is none.
inline int PdfPages(const fs::path& pdf) {
  if (!fs::exists(pdf)) return 0;
  const std::string info = Run("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const auto at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The first page as an image at the given resolution.
inline QImage PdfPage(const fs::path& pdf, int dotsPerInch) {
  const fs::path png = pdf.parent_path() / (pdf.stem().string() + "-page");
  Run("pdftoppm -r " + std::to_string(dotsPerInch) + " -png -singlefile '" + pdf.string() +
      "' '" + png.string() + "'");
  return QImage(QString::fromStdString(png.string() + ".png"));
}

inline TColor ToTColor(QRgb rgb) {
  return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// A window made as the program makes it, shown, with every exception that
// reaches the application recorded instead of shown.
class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application->Initialize(); }

  void SetUp() override {
    Application->OnException = [this](TComponent*, const Exception& error) {
      errors_.push_back(error.Message);
    };
    Form1 = new TForm1(Application);
    Form1->DoCreate();
    Form1->Show();
    Application->ProcessMessages();
  }

  void TearDown() override {
    delete Form1;
    Application->OnException = nullptr;
    TThread::WaitForSelfFreeingThreads();
  }

  // Pixels of a control's widget as it shows them now.
  static QImage Grab(TControl* control) {
    Application->ProcessMessages();
    return WidgetOf(control)->grab().toImage();
  }

  TempPrefix prefix_;
  std::vector<AnsiString> errors_;
};

}  // namespace window_test
