// The window with file names in any language: a prefix in a folder whose
// name is not ASCII (or not even UTF-8), and inputs that are no regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "platform/vcl/printers.h"
#include "tests/window/main_form_test_support.h"

namespace {

using namespace window_test;

// A blue row across the window at y 100, x 50..349.
const std::string kBlueRow100 = "SP2;PU;PA600,1000;PD;PA2400,1000;";

int BlueInRow100(const TBitmap& bitmap) {
  int count = 0;
  for (int x = 0; x < bitmap.Width(); ++x) count += bitmap.Pixel(x, 100) == clBlue;
  return count;
}

// ---- A prefix under a folder of any name ---------------------------------------

struct FolderCase {
  const char* name;
  std::string folder;
  bool qtCanName;  // false: not UTF-8, so Qt's file dialog cannot show it
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class FolderNameTest : public FormTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderNameTest, DisplayStartsInTheCaptureFolderDrawsAndPrints) {
  const FolderCase& c = GetParam();
  TempPrefix prefix(true, c.folder);
  const fs::path plot = prefix.CaptureFolder() / "2403051407.HPG";
  WriteBytes(plot, kBlueRow100);

  // The dialog opens in the capture folder; the file is chosen there.
  QString startFolder;
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "expected the file dialog";
    startFolder = dialog->directory().absolutePath();
    if (c.qtCanName) {
      dialog->selectFile(QString::fromUtf8(plot.string().c_str()));
      static_cast<QDialog*>(dialog)->accept();
    } else {
      dialog->reject();
    }
  });
  Form1->Button1->Click();
  ASSERT_TRUE(errors_.empty()) << errors_.front();

  if (c.qtCanName) {
    EXPECT_EQ(startFolder.toStdString(), prefix.CaptureFolder().string());
    EXPECT_EQ(PlotFileName, plot.string());
    EXPECT_EQ(Form1->Label1->Caption(), plot.string());
    EXPECT_EQ(BlueInRow100(*PlotBitmap), 300);
  } else {
    // Qt would name it with U+FFFD, which is another folder: the dialog
    // chooses where it starts instead.
    EXPECT_FALSE(startFolder.contains(QChar(0xFFFD))) << startFolder.toStdString();
    EXPECT_NE(startFolder.toStdString(), prefix.CaptureFolder().string());
    // The file opens by its bytes all the same: the print command draws the
    // file last chosen, whatever its name.
    PlotFileName = plot.string();
  }

  // Printed to a PDF file beside it (a name Qt can give the PDF writer).
  const fs::path pdf = fs::path(prefix.Root()).parent_path() / "printed.pdf";
  PrintToPdf(pdf);
  Form1->Button3->Click();
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(PdfPages(pdf), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTest,
    ::testing::Values(FolderCase{"Accent", "café", true}, FolderCase{"Umlaut", "Müller", true},
                      FolderCase{"Kanji", "日本語", true},
                      FolderCase{"Emoji", "plots 📈", true},
                      FolderCase{"NotUtf8", "caf\xE9", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Inputs that are no regular file ----------------------------------------------

struct NotAFileCase {
  const char* name;
  // Makes the input in the folder and returns its path.
  std::function<fs::path(const fs::path&)> make;
  const char* kind;
  bool viaDialog;  // the dialog can choose it (it enters a folder instead)
};
void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

const NotAFileCase kNotAFileCases[] = {
    {"EndlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); }, "a character device", true},
    {"PipeWithoutWriter",
     [](const fs::path& folder) {
       const fs::path fifo = folder / "pipe.HPG";
       mkfifo(fifo.c_str(), 0600);
       return fifo;
     },
     "a pipe", true},
    {"Folder",
     [](const fs::path& folder) {
       const fs::path sub = folder / "folder.HPG";
       fs::create_directories(sub);
       return sub;
     },
     "a folder", false},
};

class NotAFileTest : public FormTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileTest, DisplayAndPrintRefuseItByName) {
  const NotAFileCase& c = GetParam();
  const fs::path input = c.make(prefix_.CaptureFolder());
  const std::string expected = "Not a regular file (" + std::string(c.kind) + "): " + input.string();

  if (c.viaDialog) {
    ChooseFile(input);
    Form1->Button1->Click();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], expected);
    EXPECT_EQ(Form1->Button1->Caption(), "データ表示");
    EXPECT_EQ(Form1->Label1->Caption(), input.string());  // it names the chosen file
    errors_.clear();
  }

  PlotFileName = input.string();
  const fs::path pdf = prefix_.Root() / "refused.pdf";
  PrintToPdf(pdf);
  Form1->Button3->Click();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], expected);
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(PdfPages(pdf), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, NotAFileTest, ::testing::ValuesIn(kNotAFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
