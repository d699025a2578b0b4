// Vector pictures through Qt's SVG generator and PDF writer.
#include "platform/vcl/vector_picture.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <memory>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/qt_bridge.h"

namespace {

// Draws through one painter that stays open for the whole picture.
class VectorCanvas : public QtCanvas {
 public:
  VectorCanvas(QPainter* painter, const TVectorPictureSize& size) : FPainter(painter), FSize(size) {}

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
  const QSizeF inches(static_cast<double>(size.Width) / size.PixelsPerInch,
                      static_cast<double>(size.Height) / size.PixelsPerInch);
  pdf->setPageLayout(QPageLayout(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF()));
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
