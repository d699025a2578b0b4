// The printer (to a real PDF file, looked at with poppler's tools), the open
// and print dialogs driven as a user would, and the clipboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_answers.h"
#include "platform/vcl/printer_impl.h"
#include "platform/vcl/printers.h"
#include "platform/vcl/qt_bridge.h"

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

// The page count that pdfinfo reports, -1 if none.
int PageCount(const std::string& pdf) {
  const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

bool HaveTool(const char* name) { return !Shell(std::string("command -v ") + name).empty(); }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/vcl_print_XXXXXX";
    FPath = mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(FPath); }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modal_answers::Reset();
    if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  }
  void TearDown() override {
    if (Printer()->Printing()) Printer()->Abort();
    Printer()->SetPdfFileName("");
  }
  // Renders the PDF's first page at 72 pixels per inch.
  QImage Render(const std::string& pdf) {
    Shell("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + FFolder / "page" + "'");
    return QImage(QString::fromStdString(FFolder / "page.png")).convertToFormat(QImage::Format_RGB32);
  }
  // Where canvas dot (x, y) lands on the page rendered at 72 per inch.
  QPoint OnPage(int x, int y) {
    const QRectF printable = Printer()->GetImpl()->Device().pageRect(QPrinter::Point);
    return QPoint(static_cast<int>(printable.left() + x / 5.0), static_cast<int>(printable.top() + y / 5.0));
  }
  TempFolder FFolder;
};

TEST_F(PrintTest, AJobChosenInTheDialogBecomesAOnePagePdfDrawnIn360thsOfAnInch) {
  const std::string pdf = FFolder / "job.pdf";
  modal_answers::PrintToPdf(pdf);
  TPrintDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(modal_answers::Mismatches(), 0);

  TPrinter* printer = Printer();
  printer->BeginDoc();
  ASSERT_TRUE(printer->Printing());
  TCanvas* canvas = printer->Canvas();
  canvas->Brush()->Color = clBlack;
  canvas->FillRect({720, 720, 1440, 1440});  // 2 to 4 inches from the corner
  canvas->Pen()->Width = 5;
  canvas->Pen()->Color = clBlack;
  canvas->MoveTo(360, 2000);
  canvas->LineTo(1800, 2000);
  canvas->Font()->Size = 15;
  canvas->TextOut(200, 1600, "Label");  // opaque black box, 75 dots high
  EXPECT_EQ(canvas->PenPos.Y, 1600);
  EXPECT_GT(canvas->PenPos.X, 200 + 100);
  printer->EndDoc();
  EXPECT_FALSE(printer->Printing());

  EXPECT_EQ(PageCount(pdf), 1);

  const QImage page = Render(pdf);
  ASSERT_FALSE(page.isNull());
  const auto dark = [&](QPoint p) { return qGray(page.pixel(p)) < 64; };
  EXPECT_TRUE(dark(OnPage(1080, 1080)));   // inside the square
  EXPECT_TRUE(dark(OnPage(730, 730)));
  EXPECT_FALSE(dark(OnPage(700, 700)));    // just outside it
  EXPECT_FALSE(dark(OnPage(1460, 1080)));
  EXPECT_TRUE(dark(OnPage(1000, 2000)));   // on the line
  EXPECT_FALSE(dark(OnPage(1000, 2030)));
  // The label's box: 15 points high, so 15 rows at 72 per inch.
  int rows = 0;
  const QPoint labelTop = OnPage(210, 1600);
  while (rows < 40 && dark(labelTop + QPoint(0, rows))) ++rows;
  EXPECT_GE(rows, 14);
  EXPECT_LE(rows, 18);
}

// The paper turned: the page is wider than high, the printable area follows,
// and the orientation holds for later jobs until it is set again.
TEST_F(PrintTest, TheOrientationTurnsThePageOfTheNextJobs) {
  TPrinter* printer = Printer();
  ASSERT_EQ(printer->Orientation(), poPortrait);
  const int portraitWidth = printer->PageWidth(), portraitHeight = printer->PageHeight();
  ASSERT_LT(portraitWidth, portraitHeight);
  for (TPrinterOrientation orientation : {poLandscape, poPortrait}) {
    SCOPED_TRACE(orientation == poLandscape ? "landscape" : "portrait");
    printer->SetOrientation(orientation);
    EXPECT_EQ(printer->Orientation(), orientation);
    const std::string pdf = FFolder / (orientation == poLandscape ? "wide.pdf" : "tall.pdf");
    printer->SetPdfFileName(pdf);
    printer->BeginDoc();
    printer->Canvas()->Brush()->Color = clBlack;
    // A square 1 inch from the printable area's far corner.
    const int w = printer->PageWidth(), h = printer->PageHeight();
    printer->Canvas()->FillRect({w - 720, h - 720, w - 360, h - 360});
    printer->EndDoc();
    if (orientation == poLandscape) {
      EXPECT_NEAR(w, portraitHeight, 2);
      EXPECT_NEAR(h, portraitWidth, 2);
    } else {
      EXPECT_EQ(w, portraitWidth);
    }
    const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    double pageWidth = 0, pageHeight = 0;
    ASSERT_EQ(std::sscanf(info.substr(info.find("Page size:")).c_str(), "Page size: %lf x %lf",
                          &pageWidth, &pageHeight),
              2)
        << info;
    EXPECT_EQ(pageWidth > pageHeight, orientation == poLandscape);
    const QImage page = Render(pdf);
    EXPECT_LT(qGray(page.pixel(OnPage(w - 540, h - 540))), 64);  // the square is on the page
  }
}

// A job of several pages: each page takes the orientation set before it
// began, and the canvas measures and draws the page it is on.
TEST_F(PrintTest, NewPageStartsAPageTurnedAsSetBeforeIt) {
  TPrinter* printer = Printer();
  EXPECT_THROW(printer->NewPage(), EPrinter);
  const TPrinterOrientation before = printer->Orientation();
  const std::string pdf = FFolder / "pages.pdf";
  printer->SetPdfFileName(pdf);
  const std::vector<TPrinterOrientation> turns = {poPortrait, poLandscape, poLandscape, poPortrait};
  std::vector<QPoint> squares;  // the centre of each page's square, on the page at 72 per inch
  for (std::size_t page = 0; page < turns.size(); ++page) {
    printer->SetOrientation(turns[page]);
    if (page == 0) {
      printer->BeginDoc();
    } else {
      printer->NewPage();
    }
    EXPECT_EQ(static_cast<int>(page + 1), printer->PageNumber());
    const int w = printer->PageWidth(), h = printer->PageHeight();
    EXPECT_EQ(turns[page] == poLandscape, w > h);
    printer->Canvas()->Brush()->Color = clBlack;
    printer->Canvas()->FillRect({w - 720, h - 720, w - 360, h - 360});
    squares.push_back(OnPage(w - 540, h - 540));
  }
  printer->EndDoc();
  printer->SetOrientation(before);
  EXPECT_EQ(static_cast<int>(turns.size()), printer->PageNumber());
  ASSERT_EQ(PageCount(pdf), static_cast<int>(turns.size()));
  for (std::size_t page = 0; page < turns.size(); ++page) {
    SCOPED_TRACE(page + 1);
    const std::string number = std::to_string(page + 1);
    const std::string info = Shell("pdfinfo -f " + number + " -l " + number + " '" + pdf + "'");
    double width = 0, height = 0;
    const std::size_t at = info.find("size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "size: %lf x %lf", &width, &height), 2) << info;
    EXPECT_EQ(turns[page] == poLandscape, width > height);
    Shell("pdftoppm -r 72 -png -f " + number + " -l " + number + " -singlefile '" + pdf + "' '" +
          FFolder / "page" + "'");
    const QImage image = QImage(QString::fromStdString(FFolder / "page.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_LT(qGray(image.pixel(squares[page])), 64);  // the square is on its page
  }
}

TEST_F(PrintTest, OneJobAtATime) {
  TPrinter* printer = Printer();
  printer->SetPdfFileName(FFolder / "one.pdf");
  printer->BeginDoc();
  try {
    printer->BeginDoc();
    FAIL() << "a second job began";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message, "Printing in progress");
  }
  EXPECT_TRUE(printer->Printing());
  printer->EndDoc();
  EXPECT_THROW(printer->EndDoc(), EPrinter);
  EXPECT_EQ(PageCount(FFolder / "one.pdf"), 1);
}

TEST_F(PrintTest, AnAbortedJobLeavesThePrinterFreeAndNoDocument) {
  TPrinter* printer = Printer();
  printer->SetPdfFileName(FFolder / "aborted.pdf");
  printer->BeginDoc();
  printer->Canvas()->FillRect({0, 0, 100, 100});
  printer->Abort();
  EXPECT_FALSE(printer->Printing());
  EXPECT_TRUE(printer->Aborted());
  EXPECT_FALSE(fs::exists(FFolder / "aborted.pdf"));
  printer->SetPdfFileName(FFolder / "next.pdf");
  printer->BeginDoc();
  EXPECT_FALSE(printer->Aborted());
  printer->EndDoc();
  EXPECT_TRUE(fs::exists(FFolder / "next.pdf"));
}

TEST_F(PrintTest, OutsideAJobTheCanvasDrawsNothing) {
  TCanvas* canvas = Printer()->Canvas();
  canvas->MoveTo(0, 0);
  canvas->LineTo(100, 100);
  canvas->FillRect({0, 0, 10, 10});
  EXPECT_EQ(canvas->PenPos, (TPoint{100, 100}));
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(PrintTest, ThePageIsMeasuredIn360thsOfAnInch) {
  // A4 or Letter, upright, less the margins.
  EXPECT_GT(Printer()->PageWidth(), 7 * 360);
  EXPECT_LT(Printer()->PageWidth(), static_cast<int>(8.5 * 360));
  EXPECT_GT(Printer()->PageHeight(), static_cast<int>(9.5 * 360));
  EXPECT_LT(Printer()->PageHeight(), static_cast<int>(11.7 * 360));
}

TEST_F(PrintTest, ACancelledPrintDialogSaysSo) {
  modal_answers::Cancel();
  TPrintDialog dialog(nullptr);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(modal_answers::Pending(), 0);
}

// --- The open dialog ---------------------------------------------------------------

class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modal_answers::Reset();
    fs::create_directories(FFolder / "drive_c/plotix");
    std::FILE* f = std::fopen((FFolder / "drive_c/plotix/2403051407.HPG").c_str(), "w");
    std::fclose(f);
    setenv("PLOTIX_PREFIX", FFolder.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("PLOTIX_PREFIX"); }
  TempFolder FFolder;
};

TEST_F(OpenDialogTest, OpensInTheMappedFolderWithTheFilterAndAcceptsATypedNewName) {
  TOpenDialog dialog(nullptr);
  dialog.Filter = "HPGLファイル|*.HPG";
  dialog.InitialDir = "c:\\PLOTIX";
  QString shownFolder;
  QStringList shownFilters;
  // Once the dialog is up: look at it, then answer like a user who types a name.
  QTimer look;
  look.setInterval(5);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      look.stop();
      shownFolder = shown->directory().absolutePath();
      shownFilters = shown->nameFilters();
      modal_answers::ChooseFile("NEW.HPG");
    }
  });
  look.start();
  ASSERT_TRUE(dialog.Execute()) << modal_answers::Mismatches() << " " << shownFolder.toStdString();
  EXPECT_EQ(shownFolder.toStdString(), FFolder / "drive_c/plotix");
  EXPECT_EQ(shownFilters, QStringList{QStringLiteral("HPGLファイル (*.HPG)")});
  EXPECT_EQ(dialog.FileName, FFolder / "drive_c/plotix/NEW.HPG");
}

TEST_F(OpenDialogTest, ReturnsTheChosenFileAsAFullPath) {
  TOpenDialog dialog(nullptr);
  dialog.InitialDir = "c:\\plotix";
  modal_answers::ChooseFile(FFolder / "drive_c/plotix/2403051407.HPG");
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, FFolder / "drive_c/plotix/2403051407.HPG");
}

// A save dialog: a new name in the folder, the extension of the filter the
// user picks given to a name typed without one, the filter's index back.
TEST_F(OpenDialogTest, SaveDialogGivesATypedNameThePickedFiltersExtension) {
  TSaveDialog dialog(nullptr);
  dialog.Filter = "PNG|*.png|SVG|*.svg|All|*.*";
  dialog.FilterIndex = 2;
  dialog.DefaultExt = "png";
  dialog.InitialDir = "c:\plotix";
  QString firstFilter;
  bool saving = false;
  QTimer look;
  look.setInterval(5);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (shown == nullptr) return;
    look.stop();
    firstFilter = shown->selectedNameFilter();
    saving = shown->acceptMode() == QFileDialog::AcceptSave;
    // The user picks "PNG" and types a name without an extension.
    auto* types = shown->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(0);
    emit types->activated(0);
    emit types->textActivated(types->itemText(0));
    shown->selectFile("plot");
    static_cast<QDialog*>(shown)->accept();
  });
  look.start();
  ASSERT_TRUE(dialog.Execute());
  EXPECT_TRUE(saving);
  EXPECT_EQ(firstFilter.toStdString(), "SVG (*.svg)");
  EXPECT_EQ(dialog.FileName, FFolder / "drive_c/plotix/plot.png");
  EXPECT_EQ(dialog.FilterIndex, 1);
}

// Without ofOverwritePrompt an existing file is taken as it is; with it the
// dialog asks first, and No keeps the dialog open.
TEST_F(OpenDialogTest, SaveDialogAsksBeforeAnExistingFileOnlyWhenTold) {
  const std::string existing = FFolder / "drive_c/plotix/2403051407.HPG";
  for (bool prompt : {false, true}) {
    SCOPED_TRACE(prompt ? "prompt" : "no prompt");
    TSaveDialog dialog(nullptr);
    if (prompt) dialog.Options |= ofOverwritePrompt;
    int questions = 0;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* shown = qobject_cast<QFileDialog*>(modal); shown != nullptr && shown->isVisible()) {
        if (questions > 0) {  // after No the dialog is still up: give up
          shown->reject();
          return;
        }
        shown->selectFile(QString::fromStdString(existing));
        // Accepted from the loop, so that a question it asks meets this timer again.
        QMetaObject::invokeMethod(shown, "accept", Qt::QueuedConnection);
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        ++questions;
        QMetaObject::invokeMethod(box->button(QMessageBox::No), "click", Qt::QueuedConnection);
      }
    });
    look.start();
    const bool chosen = dialog.Execute();
    look.stop();
    EXPECT_EQ(chosen, !prompt);
    EXPECT_EQ(questions, prompt ? 1 : 0);
    if (chosen) EXPECT_EQ(dialog.FileName, existing);
  }
}

TEST_F(OpenDialogTest, CancelLeavesTheFileNameAlone) {
  TOpenDialog dialog(nullptr);
  dialog.FileName = "/earlier/choice.HPG";
  modal_answers::Cancel();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/earlier/choice.HPG");
}

// --- The clipboard ----------------------------------------------------------------------

TEST(ClipboardTest, HoldsACopyOfTheWholeBitmap) {
  TBitmap bitmap;
  bitmap.SetWidth(500);
  bitmap.SetHeight(500);
  bitmap.Canvas()->Pen()->Color = clRed;
  bitmap.Canvas()->MoveTo(450, 480);
  bitmap.Canvas()->LineTo(451, 480);  // beyond what the window shows
  Clipboard()->Assign(&bitmap);
  bitmap.Canvas()->Brush()->Color = clBlue;
  bitmap.Canvas()->FillRect({0, 0, 500, 500});  // later drawing does not reach it
  ASSERT_TRUE(Clipboard()->HasBitmap());
  TBitmap pasted;
  ASSERT_TRUE(Clipboard()->GetBitmap(&pasted));
  EXPECT_EQ(pasted.Width(), 500);
  EXPECT_EQ(pasted.Height(), 500);
  EXPECT_EQ(pasted.Pixel(450, 480), clRed);
  EXPECT_EQ(pasted.Pixel(0, 0), clWhite);

  Clipboard()->Assign(&bitmap);  // replaces
  ASSERT_TRUE(Clipboard()->GetBitmap(&pasted));
  EXPECT_EQ(pasted.Pixel(450, 480), clBlue);
}

}  // namespace
