// The printer, through Qt's print support (CUPS, or a PDF file).
#include "platform/vcl/printers.h"

#include <QFile>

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
  FImpl->canvas->PenPos = {0, 0};
}

void TPrinter::EndDoc() {
  if (!FImpl->printing) throw EPrinter("Printer is not currently printing");
  FImpl->printing = false;
  FImpl->painter.end();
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
  device.setOutputFileName(vcl_qt::ToQString(fileName));
  if (!fileName.empty()) device.setOutputFormat(QPrinter::PdfFormat);
}

bool TPrinter::Printing() const { return FImpl->printing; }
bool TPrinter::Aborted() const { return FImpl->aborted; }
TCanvas* TPrinter::Canvas() { return FImpl->canvas.get(); }

int TPrinter::PageWidth() const {
  return static_cast<int>(FImpl->Device().pageRect(QPrinter::Inch).width() * kDotsPerInch);
}
int TPrinter::PageHeight() const {
  return static_cast<int>(FImpl->Device().pageRect(QPrinter::Inch).height() * kDotsPerInch);
}

TPrinter* Printer() {
  // Lives for the rest of the process, like the platform's printer object.
  static TPrinter* printer = new TPrinter;
  return printer;
}
