// The zooming view on Qt's QAbstractScrollArea.
#include "platform/vcl/zoom_view.h"

#include <time.h>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/vcl/bitmap_impl.h"
#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"

namespace {

// An area of at least this many pixels is drawn as two bands at once.
constexpr qint64 kBandedPixels = 128 * 1024;

// The processor time this thread has spent, in seconds.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A wheel notch of 120 eighths of a degree scrolls this many pixels.
constexpr int kWheelStep = 2 * TZoomView::kArrowStep;

QImage& ImageOf(TBitmap& bitmap) { return bitmap.GetImpl()->image; }

// Moves the image's pixels by (-dx, -dy) in place: what was at (x + dx, y +
// dy) comes to (x, y). What comes into view keeps stale pixels.
void ShiftPixels(QImage& image, int dx, int dy) {
  const int width = image.width(), height = image.height();
  if (std::abs(dx) >= width || std::abs(dy) >= height) return;
  const int columns = width - std::abs(dx);
  const int to = std::max(0, -dx), from = std::max(0, dx);
  const auto row = [&](int y) {
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y + dy));
    std::memmove(target + to, source + from, sizeof(QRgb) * columns);
  };
  // Rows are read before they are overwritten.
  if (dy >= 0) {
    for (int y = 0; y + dy < height; ++y) row(y);
  } else {
    for (int y = height - 1; y + dy >= 0; --y) row(y);
  }
}

}  // namespace

struct TZoomView::ViewImpl : QAbstractScrollArea {
  explicit ViewImpl(TZoomView* view) : owner(view) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::WheelFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    viewport()->setCursor(Qt::OpenHandCursor);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { owner->ScrollBy(value - owner->FScrollX, 0); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { owner->ScrollBy(0, value - owner->FScrollY); });
  }

  TZoomView* owner;
  bool dragging = false;
  QPoint dragFrom;

 protected:
  void paintEvent(QPaintEvent* event) override {
    try {
      owner->Render();
    } catch (...) {
      Application->HandleException(owner);
    }
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    if (owner->FShown) painter.drawImage(0, 0, ImageOf(*owner->FShown));
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    owner->Clamp();
    owner->UpdateScrollBars();
    owner->FWhole = true;
  }
  void scrollContentsBy(int, int) override {}  // the scroll bars' own handlers move the view
  void wheelEvent(QWheelEvent* event) override {
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
      const double notches = angle.y() / 120.0;
      const QPointF at = event->position();
      owner->SetZoom(owner->FZoom * std::pow(kZoomStep, notches), static_cast<int>(at.x()),
                     static_cast<int>(at.y()));
    } else {
      QPoint pixels = event->pixelDelta();
      if (pixels.isNull()) pixels = angle * kWheelStep / 120;
      if (event->modifiers() & Qt::ShiftModifier) pixels = QPoint(pixels.y(), pixels.x());
      owner->ScrollBy(-pixels.x(), -pixels.y());
    }
    event->accept();
  }
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::NativeGesture) {
      auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() == Qt::ZoomNativeGesture) {
        const QPointF at = gesture->position();
        owner->SetZoom(owner->FZoom * (1 + gesture->value()), static_cast<int>(at.x()),
                       static_cast<int>(at.y()));
        return true;
      }
    }
    return QAbstractScrollArea::viewportEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->ignore();
      return;
    }
    setFocus(Qt::MouseFocusReason);
    dragging = true;
    dragFrom = event->position().toPoint();
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging) return;
    const QPoint at = event->position().toPoint();
    owner->ScrollBy(dragFrom.x() - at.x(), dragFrom.y() - at.y());
    dragFrom = at;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    dragging = false;
    viewport()->setCursor(Qt::OpenHandCursor);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Only plain arrows: the rest (pages, the owner's shortcuts) go on to the window.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      event->ignore();
      return;
    }
    switch (event->key()) {
      case Qt::Key_Left: owner->ScrollBy(-kArrowStep, 0); break;
      case Qt::Key_Right: owner->ScrollBy(kArrowStep, 0); break;
      case Qt::Key_Up: owner->ScrollBy(0, -kArrowStep); break;
      case Qt::Key_Down: owner->ScrollBy(0, kArrowStep); break;
      default: event->ignore(); return;
    }
  }
};

TZoomView::TZoomView(TComponent* owner)
    : TControl(owner, std::make_unique<Impl>(new ViewImpl(this))),
      FView(static_cast<ViewImpl*>(WidgetOf(this))) {
  SetBounds(0, 0, 105, 105);
}

TZoomView::~TZoomView() {
  // The widget goes with the control; it must not call back into it.
  OnDrawArea = nullptr;
  OnViewChange = nullptr;
}

void TZoomView::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  FWhole = true;
  Clamp();
  UpdateScrollBars();
}

int TZoomView::ViewportWidth() const { return std::max(FView->viewport()->width(), 1); }
int TZoomView::ViewportHeight() const { return std::max(FView->viewport()->height(), 1); }

namespace {
// The zoomed picture's side and where it starts in a viewport side: centred
// when it is smaller, else moved by the scroll.
int Origin(double zoomed, int viewport, int scroll) {
  const int side = static_cast<int>(std::ceil(zoomed));
  return side <= viewport ? (viewport - side) / 2 : -scroll;
}
}  // namespace

int TZoomView::OriginX() const { return Origin(FZoom * Width(), ViewportWidth(), FScrollX); }
int TZoomView::OriginY() const { return Origin(FZoom * Height(), ViewportHeight(), FScrollY); }

void TZoomView::Clamp() {
  const auto limit = [](double zoomed, int viewport) {
    return std::max(0, static_cast<int>(std::ceil(zoomed)) - viewport);
  };
  // At zoom 1 or less the picture fits the control, scroll bars or not.
  const int maxX = FZoom <= 1 ? 0 : limit(FZoom * Width(), ViewportWidth());
  const int maxY = FZoom <= 1 ? 0 : limit(FZoom * Height(), ViewportHeight());
  FScrollX = std::clamp(FScrollX, 0, maxX);
  FScrollY = std::clamp(FScrollY, 0, maxY);
}

void TZoomView::UpdateScrollBars() {
  const QSignalBlocker blockX(FView->horizontalScrollBar());
  const QSignalBlocker blockY(FView->verticalScrollBar());
  const auto set = [](QScrollBar* bar, double zoomed, int viewport, int value, bool zoomedIn) {
    bar->setRange(0, zoomedIn ? std::max(0, static_cast<int>(std::ceil(zoomed)) - viewport) : 0);
    bar->setPageStep(viewport);
    bar->setSingleStep(kArrowStep);
    bar->setValue(value);
  };
  set(FView->horizontalScrollBar(), FZoom * Width(), ViewportWidth(), FScrollX, FZoom > 1);
  set(FView->verticalScrollBar(), FZoom * Height(), ViewportHeight(), FScrollY, FZoom > 1);
}

void TZoomView::SetMaxZoom(double zoom) {
  FMaxZoom = std::max(zoom, 1.0);
  if (FZoom > FMaxZoom) SetZoom(FMaxZoom);
}

void TZoomView::ViewChanged() {
  UpdateScrollBars();
  FView->viewport()->update();
  if (OnViewChange) OnViewChange(this);
}

void TZoomView::SetZoom(double zoom, int atX, int atY) {
  zoom = std::clamp(zoom, kMinZoom, FMaxZoom);
  if (atX < 0 || atY < 0) {
    atX = ViewportWidth() / 2;
    atY = ViewportHeight() / 2;
  }
  // The picture point under (atX, atY) stays there.
  const double pictureX = (atX - OriginX()) / FZoom, pictureY = (atY - OriginY()) / FZoom;
  FZoom = zoom;
  FScrollX = static_cast<int>(std::lround(zoom * pictureX - atX));
  FScrollY = static_cast<int>(std::lround(zoom * pictureY - atY));
  // Scroll bars come or go with the zoom, and change the viewport.
  UpdateScrollBars();
  Clamp();
  FWhole = true;
  ViewChanged();
}

void TZoomView::ZoomIn() { SetZoom(FZoom * kZoomStep); }
void TZoomView::ZoomOut() { SetZoom(FZoom / kZoomStep); }

void TZoomView::ShowWhole() {
  FZoom = 1;
  FScrollX = FScrollY = 0;
  FWhole = true;
  ViewChanged();
}

void TZoomView::ScrollBy(int dx, int dy) {
  const int x = FScrollX, y = FScrollY;
  FScrollX += dx;
  FScrollY += dy;
  Clamp();
  if (FScrollX == x && FScrollY == y) return;
  FMovedX += FScrollX - x;
  FMovedY += FScrollY - y;
  ViewChanged();
}

void TZoomView::Changed() {
  FWhole = true;
  FView->viewport()->update();
}

// The share of an area's drawing time spent above a split rises with the
// split, from 0 at the top to 1 at the bottom; each drawing samples it
// once. The next split is where it crosses a half between the last two
// samples (or the ends), taken as linear there. The cost of a plot's rows
// is far from even (a drawing dense in the middle spreads long arcs over
// the rest), and this finds the balance in a few drawings.
double TZoomView::NextSplit(const TBandSplit::Sample& last,
                            const std::optional<TBandSplit::Sample>& before) {
  TBandSplit::Sample low{0, 0}, high{1, 1};
  (last.share < 0.5 ? low : high) = last;
  if (before && before->split > low.split && before->split < high.split) {
    (before->share < 0.5 ? low : high) = *before;
  }
  if (!(high.share > low.share)) return last.split;
  constexpr double kLeast = 0.05;
  const double split =
      low.split + (0.5 - low.share) * (high.split - low.split) / (high.share - low.share);
  return std::clamp(split, kLeast, 1 - kLeast);
}

void TZoomView::DrawArea(TBitmap& target, int x, int y, int width, int height) {
  QImage& image = ImageOf(target);
  if (!OnDrawArea) {
    image.fill(Qt::white);
    return;
  }
  TViewArea area;
  area.Width = width;
  area.Height = height;
  area.PictureWidth = Width();
  area.PictureHeight = Height();
  area.Zoom = FZoom;
  area.OffsetX = OriginX() - x;
  area.OffsetY = OriginY() - y;
  // Each band draws through a QImage of its own on the one buffer: a
  // QImage, and the painter on it, belong to one thread.
  uchar* const pixels = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const QImage::Format format = image.format();
  const auto drawBand = [&](int top, int bottom) {
    // Each band whitens its own rows: on its own thread, and just before
    // it draws on them.
    QImage(pixels + top * stride, width, bottom - top, stride, format).fill(Qt::white);
    QImage band(pixels, width, height, stride, format);
    ImageCanvas canvas([&band] { return &band; }, [](const QRect&) {});
    canvas.SetClip(QRect(0, top, width, bottom - top));
    TViewArea kept = area;
    kept.KeptTop = top;
    kept.KeptBottom = bottom;
    OnDrawArea(this, &canvas, kept);
  };
  // A narrow strip (a pan) spends more on the strokes that cross it than
  // on its pixels, and each band pays for every stroke that reaches it: it
  // is drawn in one, on this thread.
  if (static_cast<qint64>(width) * height < kBandedPixels) {
    drawBand(0, height);
    return;
  }
  // Else in two bands, the lower on a thread of its own, split at the
  // middle row the first time an area is drawn; drawn again (a new plot,
  // a change of tint), where its drawings balanced the two threads' time.
  const TBandSplit::Area drawn{width, height, FZoom, area.OffsetX, area.OffsetY};
  if (!(FSplit.drawn == drawn)) FSplit = {drawn, 0.5, std::nullopt};
  const int split = std::clamp(static_cast<int>(height * FSplit.upper), 1, height - 1);
  double lowerSeconds = 0;
  std::exception_ptr lowerFailure;
  std::thread lower;
  try {
    lower = std::thread([&] {
      const double start = ThreadSeconds();
      try {
        drawBand(split, height);
      } catch (...) {
        lowerFailure = std::current_exception();
      }
      lowerSeconds = ThreadSeconds() - start;
    });
  } catch (const std::system_error&) {
    // No thread to be had: this one draws both bands.
  }
  // This thread draws the upper band, or the whole area when no other
  // thread draws the lower.
  const double start = ThreadSeconds();
  std::exception_ptr upperFailure;
  try {
    drawBand(0, lower.joinable() ? split : height);
  } catch (...) {
    upperFailure = std::current_exception();
  }
  const double upperSeconds = ThreadSeconds() - start;
  if (lower.joinable()) {
    lower.join();
    const double total = upperSeconds + lowerSeconds;
    // Times too short to tell leave the split where it is.
    constexpr double kShortest = 1e-3;
    if (total >= kShortest) {
      const TBandSplit::Sample sample{static_cast<double>(split) / height, upperSeconds / total};
      FSplit.upper = NextSplit(sample, FSplit.last);
      FSplit.last = sample;
    }
  }
  if (upperFailure) std::rethrow_exception(upperFailure);
  if (lowerFailure) std::rethrow_exception(lowerFailure);
}

void TZoomView::Render() {
  const int width = ViewportWidth(), height = ViewportHeight();
  if (!FShown) FShown = std::make_unique<TBitmap>();
  const bool resized = FShown->Width() != width || FShown->Height() != height;
  const int dx = FMovedX, dy = FMovedY;
  const bool whole = FWhole || resized || std::abs(dx) >= width || std::abs(dy) >= height;
  FWhole = false;
  FMovedX = FMovedY = 0;
  if (whole) {
    FStrip.reset();  // one viewport-sized image while drawing it all
    FShown->SetWidth(width);
    FShown->SetHeight(height);
    DrawArea(*FShown, 0, 0, width, height);
    return;
  }
  if (dx == 0 && dy == 0) return;
  QImage& shown = ImageOf(*FShown);
  ShiftPixels(shown, dx, dy);
  // The strips that came into view: a column the full height, then a row
  // beside it.
  const auto strip = [&](int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (!FStrip) FStrip = std::make_unique<TBitmap>();
    FStrip->SetWidth(w);
    FStrip->SetHeight(h);
    DrawArea(*FStrip, x, y, w, h);
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, ImageOf(*FStrip), 0, 0, w, h);
  };
  const int columnX = dx > 0 ? width - dx : 0, columnWidth = std::abs(dx);
  strip(columnX, 0, columnWidth, height);
  const int rowX = dx > 0 ? 0 : columnWidth, rowY = dy > 0 ? height - dy : 0;
  strip(rowX, rowY, width - columnWidth, std::abs(dy));
}
