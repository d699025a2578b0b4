// Private: canvases that draw with Qt.
//
// QtCanvas implements the drawing operations once; a subclass says where the
// drawing goes. On pixel canvases (bitmaps, the window surface) 1-pixel lines
// are set pixel by pixel, so that the end pixel is left out and dotted lines
// alternate exactly; everything else goes through a QPainter.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <functional>
#include <mutex>
#include <optional>

#include "platform/vcl/graphics.h"

class QtCanvas : public TCanvas {
 public:
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const AnsiString& text) override;
  int TextWidth(const AnsiString& text) override;
  void FillRect(const TRect& rect) override;
  void Draw(int x, int y, TGraphic* graphic) override;
  void StretchDraw(const TRect& rect, TGraphic* graphic) override;
  void PolylineF(std::span<const TPointF> points) override;
  void PolygonF(std::span<const std::vector<TPointF>> rings, TFillRule rule) override;
  void TextOutF(TPointF at, const AnsiString& text, const TTextLayout& layout) override;

 protected:
  // The painter to draw with, or nullptr when the canvas cannot draw now.
  virtual QPainter* BeginPaint() = 0;
  // Ends what BeginPaint began; `touched` is the area drawn on, in canvas
  // units, and goes on to Touched.
  virtual void EndPaint(QPainter* painter, const QRect& touched) = 0;
  // Hears of every area drawn on, also by drawing that needs no painter.
  virtual void Touched(const QRect&) {}
  // The pixels of a pixel canvas; nullptr for others.
  virtual QImage* Raster() { return nullptr; }
  // The area that can be drawn on, in canvas units (for leaving out what
  // misses it).
  virtual QRect Extent() const = 0;
  // The raster's whole area, or else the Extent: where lines are cut and
  // a way of drawing is chosen, so that a clip (ImageCanvas::SetClip)
  // changes no pixel within it.
  QRect Unclipped() {
    const QImage* raster = Raster();
    return raster != nullptr ? raster->rect() : Extent();
  }
  virtual int PixelsPerInch() const = 0;
  // Where fonts are measured; nullptr: a screen at PixelsPerInch.
  virtual QPaintDevice* MetricsDevice() { return nullptr; }
  // Added to both ends of a line drawn with the painter. A pixel canvas lights
  // the pixel (x, y) for the point (x, y), the square whose centre is
  // (x + 0.5, y + 0.5); a vector picture puts its lines there too, so that any
  // viewer draws them on the pixels the bitmap has.
  virtual double LineOffset() const { return 0; }

 private:
  // `solid`: whatever the pen's Style (fine drawing).
  void DrawThinLineOnRaster(QImage& image, int x0, int y0, int x1, int y1, bool solid = false);
  // Sets a label's characters on the raster from stamps kept per size and
  // turn; false (nothing set) when a character is too large to keep.
  // `starts`: where each character begins at the face's reference size.
  // Called with the text lock held, which it lets go once it has the stamps
  // (but when it returns false).
  bool StampLabel(int faceIndex, const QList<uint>& characters, const std::vector<double>& starts,
                  const QTransform& place, std::unique_lock<std::mutex>& textLock);
  // One-pixel polylines set pixel by pixel: solid, or dashed by the pen's
  // DashLengths (false, nothing set, for a pattern finer than a pixel).
  void ThinPolylineOnRaster(QImage& image, std::span<const TPointF> points);
  bool DashThinPolylineOnRaster(QImage& image, std::span<const TPointF> points);
  // Polylines of a pen wider than that, with round ends and joins, solid or
  // dashed (false, nothing set, for a pattern finer than a pixel).
  bool WidePolylineOnRaster(QImage& image, std::span<const TPointF> points, double width);
  void SetPixelOnRaster(QImage& image, int x, int y);
  // Fills rings of many edges on the raster, each pixel whose centre is
  // inside by the rule. The painter's fill keeps its crossing edges in order
  // scanline by scanline, which costs seconds for a polygon of thousands of
  // edges that cross each other; counting crossings per pixel costs what
  // the edges and the pixels are.
  void FillManyEdgesOnRaster(QImage& image, std::span<const std::vector<TPointF>> rings,
                             TFillRule rule);
  // The pen's colour as a raster pixel, worked out again only when it
  // changes: lines ask for it once each.
  QRgb PenPixel();
  TColor FPixelColour = clWhite;
  QRgb FPixel = 0xFFFFFFFFu;
  void DrawLineWithPainter(int x0, int y0, int x1, int y1);
};

// A canvas on a QImage that someone else owns (32-bit RGB or premultiplied
// ARGB). `changed` hears of every area drawn on.
class ImageCanvas : public QtCanvas {
 public:
  ImageCanvas(std::function<QImage*()> image, std::function<void(const QRect&)> changed)
      : FImage(std::move(image)), FChanged(std::move(changed)) {}

  // Keeps all drawing within `clip`: the pixels outside it are neither
  // read nor written, those inside are set exactly as without it. Canvases
  // on QImages that share one buffer may so draw its separate bands on
  // separate threads at once.
  void SetClip(const QRect& clip) { FClip = clip; }

 protected:
  QPainter* BeginPaint() override;
  void EndPaint(QPainter* painter, const QRect& touched) override;
  void Touched(const QRect& area) override { FChanged(area); }
  QImage* Raster() override { return FImage(); }
  QRect Extent() const override;
  int PixelsPerInch() const override { return 96; }

 private:
  std::function<QImage*()> FImage;
  std::function<void(const QRect&)> FChanged;
  std::optional<QRect> FClip;
  QPainter FPainter;
};
