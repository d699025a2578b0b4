// The canvas base and the bitmap.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

#include "platform/vcl/bitmap_impl.h"
#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/pixel_memory.h"
#include "platform/vcl/png_encoder.h"
#include "platform/vcl/qt_bridge.h"

// --- TCanvas: keeps the pen position only; drawing canvases override --------

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }
void TCanvas::LineTo(int x, int y) { PenPos = {x, y}; }
// The position advances by the virtual TextWidth, so a canvas that overrides only that still moves
// the pen; with the base's width of 0 it stays at x.
void TCanvas::TextOut(int x, int y, const AnsiString& text) { PenPos = {x + TextWidth(text), y}; }
int TCanvas::TextWidth(const AnsiString&) { return 0; }
void TCanvas::FillRect(const TRect&) {}
void TCanvas::Draw(int, int, TGraphic*) {}
void TCanvas::StretchDraw(const TRect&, TGraphic*) {}
void TCanvas::PolylineF(std::span<const TPointF>) {}
void TCanvas::PolygonF(std::span<const std::vector<TPointF>>, TFillRule) {}
void TCanvas::TextOutF(TPointF, const AnsiString&, const TTextLayout&) {}
// False tells the caller that nothing was drawn, in step with the base's DrawsHatching.
bool TCanvas::HatchF(std::span<const std::vector<TPointF>>, TFillRule, const THatchF&) {
  return false;
}

// --- TBitmap ------------------------------------------------------------------

void TBitmap::Impl::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == this->width && height == this->height) return;
  // The sizes are kept even while one is zero and there is no image: on a new bitmap SetWidth(100)
  // records 100 x 0, and SetHeight(50) then creates the 100 x 50 image. Setting either to zero
  // drops the pixels.
  this->width = width;
  this->height = height;
  QImage resized;
  if (width > 0 && height > 0) {
    resized = vcl_qt::NewLargeImage(width, height, QImage::Format_RGB32);
    // The old picture is copied over the white at the top left, unscaled: going from 10 x 10 to 20
    // x 5 keeps the upper 10 x 5 and leaves the right half white.
    resized.fill(Qt::white);
    if (!image.isNull()) {
      QPainter painter(&resized);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(0, 0, image);
    }
  }
  image = resized;
  Changed();
}

TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()) {}
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FImpl->width; }
int TBitmap::Height() const { return FImpl->height; }
void TBitmap::SetWidth(int width) { FImpl->Resize(width, Height()); }
void TBitmap::SetHeight(int height) { FImpl->Resize(Width(), height); }

TCanvas* TBitmap::Canvas() {
  if (!FImpl->canvas) {
    Impl* impl = FImpl.get();
    // The canvas is made once and kept, so its pen, font and brush outlast a resize. It asks for
    // the image through the Impl each time because Resize and Assign replace it; an empty bitmap
    // yields nullptr.
    FImpl->canvas = std::make_unique<ImageCanvas>(
        [impl]() { return impl->image.isNull() ? nullptr : &impl->image; },
        [impl](const QRect&) { impl->Changed(); });
  }
  return FImpl->canvas.get();
}

TColor TBitmap::Pixel(int x, int y) const {
  // Also covers an empty bitmap, for which no coordinate is valid.
  if (!FImpl->image.valid(x, y)) return clBlack;
  return vcl_qt::FromQRgb(FImpl->image.pixel(x, y));
}

void TBitmap::Assign(const TBitmap* source) {
  if (source == this) return;
  if (source == nullptr) {
    FImpl->image = QImage();
    FImpl->width = FImpl->height = 0;
  } else {
    // A deep copy, so later drawing on either bitmap leaves the other alone. The canvas settings
    // are not taken over.
    FImpl->image = source->FImpl->image.copy();
    FImpl->width = source->FImpl->width;
    FImpl->height = source->FImpl->height;
  }
  FImpl->Changed();
}

bool TBitmap::SaveToPngFile(const AnsiString& nativePath) const {
  if (FImpl->image.isNull()) return false;
  // Qt encodes, the file system gets the name's bytes: Qt cannot name a
  // file whose name is not UTF-8.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Encoding comes before the open, which truncates: when it fails, an existing file keeps its
  // contents.
  if (!FImpl->image.save(&buffer, "PNG")) return false;
  const int fd = ::open(nativePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  qsizetype done = 0;
  while (done < png.size()) {
    const ssize_t n = ::write(fd, png.constData() + done, static_cast<size_t>(png.size() - done));
    // A call interrupted by a signal is repeated, and a short write continues from done; other
    // failures end the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  // close stands first so that the descriptor is released even after a failed write. A file cut
  // short stays on disk and the result is false.
  return ::close(fd) == 0 && done == png.size();
}

bool TBitmap::SaveToPngBytes(std::string& bytes) const {
  return vcl_qt::EncodePng(FImpl->image, bytes);
}
