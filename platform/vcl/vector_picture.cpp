// Vector pictures through Qt's SVG generator and PDF writer.
#include "platform/vcl/vector_picture.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/qt_bridge.h"
#include "platform/vcl/vector_hatching.h"

namespace {

// Draws through one painter that stays open for the whole picture.
class VectorCanvas : public QtCanvas {
 public:
  VectorCanvas(TVectorFormat format, QPainter* painter, const TVectorPictureSize& size)
      : FFormat(format), FPainter(painter), FSize(size) {}
  void SetPage(const TVectorPictureSize& size) { FSize = size; }

  bool DrawsHatching() const override { return true; }
  bool HatchF(std::span<const std::vector<TPointF>> rings, TFillRule rule,
              const THatchF& hatch) override {
    // A dash would run on from each line's own start, which a tile cannot
    // show.
    if (!FPen.DashLengths.empty()) return false;
    if (FFormat == TVectorFormat::Svg && FHatches.size() >= vcl_qt::kMaxSvgHatches) return false;
    if (!(hatch.Spacing > 0) || !std::isfinite(hatch.Spacing) ||
        !std::isfinite(hatch.AngleDegrees) || !std::isfinite(hatch.Anchor.X) ||
        !std::isfinite(hatch.Anchor.Y)) {
      return true;  // no lines to draw
    }
    QPainterPath area;
    area.setFillRule(rule == TFillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const std::vector<TPointF>& ring : rings) {
      if (ring.size() < 2) continue;
      QPolygonF polygon;
      polygon.reserve(static_cast<qsizetype>(ring.size()));
      for (const TPointF& p : ring) polygon.append(QPointF(p.X, p.Y));
      area.addPolygon(polygon);
      area.closeSubpath();
    }
    if (area.isEmpty()) return true;
    const QColor color = vcl_qt::ToQColor(FPen.Color);
    const double width = FPen.FineWidth > 0 ? FPen.FineWidth : 0;
    if (FFormat == TVectorFormat::Svg) {
      FPainter->fillPath(area, vcl_qt::SvgHatchPlaceholder(FHatches.size()));
      FHatches.push_back({hatch, color, width});
    } else {
      QPen pen(color);
      pen.setWidthF(width);
      pen.setCapStyle(Qt::FlatCap);
      vcl_qt::StrokeClippedHatch(FPainter, area, QRectF(Extent()), hatch, pen);
    }
    return true;
  }

  // The file's bytes with the hatches of its page put in; the next page
  // starts without any.
  std::string Finish(const QByteArray& bytes) {
    std::string file =
        FHatches.empty() ? bytes.toStdString() : vcl_qt::SvgWithHatchPatterns(bytes, FHatches);
    FHatches.clear();
    return file;
  }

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
  TVectorFormat FFormat;
  QPainter* FPainter;
  TVectorPictureSize FSize;
  std::vector<vcl_qt::SvgHatch> FHatches;  // SVG: the placeholders' hatches, by number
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
    VectorCanvas canvas(format, &painter, size);
    try {
      draw(&canvas);
    } catch (...) {
      painter.end();
      throw;
    }
    painter.end();
    device.reset();
    bytes += canvas.Finish(out.data());
  }
  return true;
}

namespace {

// The pages of one picture: a PDF writer's pages, or a new SVG generator,
// with its own buffer, per page.
class VectorPages : public TVectorPages {
 public:
  VectorPages(TVectorFormat format, const TVectorPictureSize& first)
      : FFormat(format), FSize(first), FCanvas(format, &FPainter, first) {}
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
    FFiles.push_back(FCanvas.Finish(FBuffer->data()));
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
