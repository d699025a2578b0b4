// Vector pictures through Qt's SVG generator and PDF writer.
#include "platform/vcl/vector_picture.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <memory>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/qt_bridge.h"

namespace {

// Draws through one painter that stays open for the whole picture.
class VectorCanvas : public QtCanvas {
 public:
  VectorCanvas(QPainter* painter, const TVectorPictureSize& size) : FPainter(painter), FSize(size) {}
  void SetPage(const TVectorPictureSize& size) { FSize = size; }

 protected:
  QPainter* BeginPaint() override { return FPainter; }
  void EndPaint(QPainter*, const QRect&) override {}
  QRect Extent() const override { return QRect(0, 0, FSize.Width, FSize.Height); }
  int PixelsPerInch() const override { return FSize.PixelsPerInch; }
  double LineOffset() const override { return 0.5; }
  // Fonts are measured as on a screen (bitmap canvases) or on the page's own
  // device at its resolution, so text runs as long as on the raster.
  QPaintDevice* MetricsDevice() override {
    return FSize.PixelsPerInch == 96 ? nullptr : FPainter->device();
  }

 private:
  QPainter* FPainter;
  TVectorPictureSize FSize;
};

QPageLayout PageLayout(const TVectorPictureSize& size) {
  const QSizeF inches(static_cast<double>(size.Width) / size.PixelsPerInch,
                      static_cast<double>(size.Height) / size.PixelsPerInch);
  return QPageLayout(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                     QPageLayout::Portrait, QMarginsF());
}

std::unique_ptr<QPaintDevice> MakeDevice(TVectorFormat format, const TVectorPictureSize& size,
                                         QBuffer* out) {
  if (format == TVectorFormat::Svg) {
    auto svg = std::make_unique<QSvgGenerator>();
    svg->setOutputDevice(out);
    svg->setResolution(size.PixelsPerInch);
    svg->setSize(QSize(size.Width, size.Height));
    svg->setViewBox(QRect(0, 0, size.Width, size.Height));
    return svg;
  }
  auto pdf = std::make_unique<QPdfWriter>(out);
  pdf->setResolution(size.PixelsPerInch);
  pdf->setPageLayout(PageLayout(size));
  return pdf;
}

}  // namespace

bool DrawVectorPicture(TVectorFormat format, const TVectorPictureSize& size,
                       const std::function<void(TCanvas*)>& draw, std::string& bytes) {
  if (size.Width <= 0 || size.Height <= 0 || size.PixelsPerInch <= 0) return false;
  vcl_qt::EnsureGuiApplication();
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  {
    std::unique_ptr<QPaintDevice> device = MakeDevice(format, size, &out);
    QPainter painter;
    if (!painter.begin(device.get())) return false;
    // The PDF writer's painter counts in its resolution's dots from the
    // page's corner; the SVG's counts in view box units. Both are canvas units.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, size.Width, size.Height), Qt::white);
    VectorCanvas canvas(&painter, size);
    try {
      draw(&canvas);
    } catch (...) {
      painter.end();
      throw;
    }
    painter.end();
  }
  bytes.append(out.data().constData(), static_cast<std::size_t>(out.data().size()));
  return true;
}

namespace {

// The pages of one picture: a PDF writer's pages, or a new SVG generator,
// with its own buffer, per page.
class VectorPages : public TVectorPages {
 public:
  VectorPages(TVectorFormat format, const TVectorPictureSize& first)
      : FFormat(format), FSize(first), FCanvas(&FPainter, first) {}
  ~VectorPages() override {
    if (FPainter.isActive()) FPainter.end();
  }

  bool Begin() {
    FBuffer = std::make_unique<QBuffer>();
    FBuffer->open(QIODevice::WriteOnly);
    FDevice = MakeDevice(FFormat, FSize, FBuffer.get());
    if (!FPainter.begin(FDevice.get())) return false;
    Whiten();
    return true;
  }

  TCanvas* Canvas() override { return &FCanvas; }

  void NextPage(const TVectorPictureSize& size) override {
    FSize = {std::max(size.Width, 1), std::max(size.Height, 1), FSize.PixelsPerInch};
    FCanvas.SetPage(FSize);
    if (FFormat == TVectorFormat::Pdf) {
      auto* pdf = static_cast<QPdfWriter*>(FDevice.get());
      pdf->setPageLayout(PageLayout(FSize));
      pdf->newPage();
      Whiten();
      return;
    }
    End();
    Begin();
  }

  // Ends the last page; the files are complete.
  void End() {
    FPainter.end();
    FDevice.reset();
    FFiles.emplace_back(FBuffer->data().constData(),
                        static_cast<std::size_t>(FBuffer->data().size()));
  }

  std::vector<std::string>& Files() { return FFiles; }

 private:
  void Whiten() {
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    FPainter.fillRect(QRect(0, 0, FSize.Width, FSize.Height), Qt::white);
  }

  TVectorFormat FFormat;
  TVectorPictureSize FSize;
  std::unique_ptr<QBuffer> FBuffer;
  std::unique_ptr<QPaintDevice> FDevice;
  QPainter FPainter;
  VectorCanvas FCanvas;
  std::vector<std::string> FFiles;
};

}  // namespace

bool DrawVectorPages(TVectorFormat format, const TVectorPictureSize& first,
                     const std::function<void(TVectorPages&)>& draw,
                     std::vector<std::string>& files) {
  if (first.Width <= 0 || first.Height <= 0 || first.PixelsPerInch <= 0) return false;
  vcl_qt::EnsureGuiApplication();
  VectorPages pages(format, first);
  if (!pages.Begin()) return false;
  draw(pages);
  pages.End();
  for (std::string& file : pages.Files()) files.push_back(std::move(file));
  return true;
}
