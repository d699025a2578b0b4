// The printer, through Qt's print support (CUPS, or a PDF file).
#include "platform/vcl/printers.h"

#include <QDir>
#include <QFile>

#include <stdio.h>
#include <unistd.h>

#include <atomic>

#include "platform/vcl/printer_impl.h"
#include "platform/vcl/qt_bridge.h"

namespace {

constexpr int kDotsPerInch = 360;

// Draws on the page of the job in progress, in 360ths of an inch.
class PrinterCanvas : public QtCanvas {
 public:
  explicit PrinterCanvas(TPrinter::Impl* printer) : FPrinter(printer) {}

 protected:
  QPainter* BeginPaint() override {
    return FPrinter->printing && FPrinter->painter.isActive() ? &FPrinter->painter : nullptr;
  }
  void EndPaint(QPainter*, const QRect& touched) override { Touched(touched); }
  QRect Extent() const override {
    const QRectF page = FPrinter->Device().pageRect(QPrinter::Inch);
    return QRect(0, 0, static_cast<int>(page.width() * kDotsPerInch),
                 static_cast<int>(page.height() * kDotsPerInch));
  }
  int PixelsPerInch() const override { return kDotsPerInch; }
  QPaintDevice* MetricsDevice() override { return &FPrinter->Device(); }

 private:
  TPrinter::Impl* FPrinter;
};

// Moves the finished PDF to the name that Qt could not carry: a rename, or a
// copy where the two are on different file systems.
bool MovePdf(const QString& from, const std::string& to) {
  const QByteArray source = QFile::encodeName(from);
  if (::rename(source.constData(), to.c_str()) == 0) return true;
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = in.readAll();
  in.close();
  FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out) ==
                       static_cast<size_t>(bytes.size());
  const bool closed = std::fclose(out) == 0;
  QFile::remove(from);
  return written && closed;
}

}  // namespace

QPrinter& TPrinter::Impl::Device() {
  if (!printer) {
    vcl_qt::EnsureGuiApplication();
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(false);
  }
  return *printer;
}

TPrinter::TPrinter() : FImpl(std::make_unique<Impl>()) {
  FImpl->canvas = std::make_unique<PrinterCanvas>(FImpl.get());
}

TPrinter::~TPrinter() {
  if (FImpl->painter.isActive()) FImpl->painter.end();
}

void TPrinter::BeginDoc() {
  if (FImpl->printing) throw EPrinter("Printing in progress");
  QPrinter& device = FImpl->Device();
  device.setDocName(vcl_qt::ToQString(Title));
  device.setCopyCount(std::max(device.copyCount(), 1));
  device.setFromTo(0, 0);
  if (!FImpl->painter.begin(&device)) throw EPrinter("Printer selected is not valid");
  // Whatever the device's resolution, one canvas unit is 1/360 inch.
  const double scale = static_cast<double>(device.resolution()) / kDotsPerInch;
  FImpl->painter.scale(scale, scale);
  FImpl->painter.setRenderHint(QPainter::Antialiasing, false);
  FImpl->printing = true;
  FImpl->aborted = false;
  FImpl->pageNumber = 1;
  FImpl->canvas->PenPos = {0, 0};
}

void TPrinter::EndDoc() {
  if (!FImpl->printing) throw EPrinter("Printer is not currently printing");
  FImpl->printing = false;
  FImpl->painter.end();
  // Like a PDF file that Qt cannot write, one that cannot be moved is
  // simply missing afterwards.
  if (!FImpl->pdfTarget.empty() && !MovePdf(FImpl->pdfTemporary, FImpl->pdfTarget)) {
    QFile::remove(FImpl->pdfTemporary);
  }
}

void TPrinter::NewPage() {
  if (!FImpl->printing) throw EPrinter("Printer is not currently printing");
  if (!FImpl->Device().newPage()) throw EPrinter("Printer cannot start a new page");
  ++FImpl->pageNumber;
  FImpl->canvas->PenPos = {0, 0};
}

void TPrinter::Abort() {
  if (!FImpl->printing) throw EPrinter("Printer is not currently printing");
  FImpl->printing = false;
  FImpl->aborted = true;
  FImpl->Device().abort();
  if (FImpl->painter.isActive()) FImpl->painter.end();
  // The PDF engine cannot abort: ending the painter writes the file. An
  // aborted job leaves no document behind.
  QPrinter& device = FImpl->Device();
  if (device.outputFormat() == QPrinter::PdfFormat && !device.outputFileName().isEmpty()) {
    QFile::remove(device.outputFileName());
  }
}

void TPrinter::SetPdfFileName(const AnsiString& fileName) {
  QPrinter& device = FImpl->Device();
  QString name = vcl_qt::ToQString(fileName);
  FImpl->pdfTarget.clear();
  if (name.toStdString() != fileName) {
    // Qt would write to a name with U+FFFD in it, another file.
    static std::atomic<int> jobs{0};
    FImpl->pdfTarget = fileName;
    FImpl->pdfTemporary = QDir::temp().filePath(
        QStringLiteral("plotix-%1-%2.pdf").arg(::getpid()).arg(jobs.fetch_add(1)));
    name = FImpl->pdfTemporary;
  }
  device.setOutputFileName(name);
  if (!fileName.empty()) device.setOutputFormat(QPrinter::PdfFormat);
}

bool TPrinter::Printing() const { return FImpl->printing; }
bool TPrinter::Aborted() const { return FImpl->aborted; }
int TPrinter::PageNumber() const { return FImpl->pageNumber; }
TCanvas* TPrinter::Canvas() { return FImpl->canvas.get(); }

int TPrinter::PageWidth() const {
  return static_cast<int>(FImpl->Device().pageRect(QPrinter::Inch).width() * kDotsPerInch);
}
int TPrinter::PageHeight() const {
  return static_cast<int>(FImpl->Device().pageRect(QPrinter::Inch).height() * kDotsPerInch);
}

TPrinterOrientation TPrinter::Orientation() const {
  return FImpl->Device().pageLayout().orientation() == QPageLayout::Landscape ? poLandscape
                                                                              : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation orientation) {
  FImpl->Device().setPageOrientation(orientation == poLandscape ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
}

TPrinter* Printer() {
  // Lives for the rest of the process, like the platform's printer object.
  static TPrinter* printer = new TPrinter;
  return printer;
}
