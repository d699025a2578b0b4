// Pictures and the image control.
#include "platform/vcl/extctrls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/vcl/bitmap_impl.h"
#include "platform/vcl/control_impl.h"
#include "platform/vcl/forms.h"

// --- TPicture ---------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() {
  // The bitmap is destroyed after this body runs, and its callback holds this picture's address,
  // so it is unhooked first.
  if (FBitmap) FBitmap->GetImpl()->onChange = nullptr;
}

void TPicture::Assign(const TGraphic* source) {
  // The cast also yields null for a graphic that is no TBitmap, so such a source empties the
  // picture too.
  const auto* bitmap = dynamic_cast<const TBitmap*>(source);
  if (bitmap == nullptr) {
    FBitmap.reset();
    Changed();
    return;
  }
  Bitmap()->Assign(bitmap);  // reports the change itself
}

// Assigning another bitmap copies into the same object, so the returned pointer stays good until
// the picture is emptied or destroyed.
TBitmap* TPicture::Bitmap() {
  if (!FBitmap) {
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->GetImpl()->onChange = [this]() { Changed(); };
  }
  return FBitmap.get();
}

TGraphic* TPicture::Graphic() const { return FBitmap.get(); }
int TPicture::Width() const { return FBitmap ? FBitmap->Width() : 0; }
int TPicture::Height() const { return FBitmap ? FBitmap->Height() : 0; }

void TPicture::Changed() {
  if (OnChange) OnChange();
}

// --- TImage -----------------------------------------------------------------

namespace {

// Paints the picture as its image control says; the widget's bounds clip it.
class ImageWidget : public QWidget {
 public:
  explicit ImageWidget(TImage* image) : FImage(image) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Asks Graphic rather than Bitmap, which would create a bitmap merely because the control is
    // painted.
    auto* bitmap = dynamic_cast<TBitmap*>(FImage->Picture()->Graphic());
    if (bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0) return;
    const QImage& image = bitmap->GetImpl()->image;
    QSize size = image.size();
    if (FImage->Stretch()) {
      // A 200x100 picture in a 105x105 control becomes 105x52 when proportional and 105x105
      // otherwise.
      size = image.size().scaled(
          this->size(), FImage->Proportional() ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    }
    QPoint at(0, 0);
    if (FImage->Center()) {
      // A picture larger than the control gets a negative offset and loses both edges: 200 pixels
      // wide in 105 starts at -47.
      at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    if (size == image.size()) {
      painter.drawImage(at, image);
      return;
    }
    // Keeping the aspect of a very flat picture can round a side down to 0: 1000x1 in 105x105
    // gives 105x0.
    if (size.isEmpty()) return;
    // Scaled once per change of the picture and size: repaints of a part
    // reuse it.
    if (FScaled.size() != size) {
      FScaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawImage(at, FScaled);
  }

 public:
  // paintEvent matches the scaled copy by size alone, so new pixels at an unchanged size would go
  // unseen unless the copy is dropped here.
  void PictureChanged() { FScaled = QImage(); }

 private:
  TImage* FImage;
  QImage FScaled;
};

}  // namespace

TImage::TImage(TComponent* owner) : TControl(owner, std::make_unique<Impl>(new ImageWidget(this))) {
  SetBounds(0, 0, 105, 105);
  FPicture.OnChange = [this]() { PictureChanged(); };
}

TImage::~TImage() { FPicture.OnChange = nullptr; }

// Only an empty picture takes the control's size; one that has pixels keeps its own, even when the
// control is resized later.
TCanvas* TImage::Canvas() {
  if (FPicture.Width() == 0 || FPicture.Height() == 0) {
    FPicture.Bitmap()->SetWidth(Width());
    FPicture.Bitmap()->SetHeight(Height());
  }
  return FPicture.Bitmap()->Canvas();
}

void TImage::PictureChanged() {
  if (auto* widget = static_cast<ImageWidget*>(WidgetOf(this))) widget->PictureChanged();
  Invalidate();
}

void TImage::SetStretch(bool stretch) {
  FStretch = stretch;
  Invalidate();
}

void TImage::SetProportional(bool proportional) {
  FProportional = proportional;
  Invalidate();
}

void TImage::SetCenter(bool center) {
  FCenter = center;
  Invalidate();
}

// --- TTimer ------------------------------------------------------------------

struct TTimer::Impl {
  QPointer<QTimer> timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), FImpl(std::make_unique<Impl>()) {
  FImpl->timer = new QTimer;
  // The timer is also the connection's context, so deleting it in the destructor ends the calls
  // into this object.
  QObject::connect(FImpl->timer, &QTimer::timeout, FImpl->timer, [this] {
    if (!OnTimer) return;
    try {
      OnTimer(this);
    } catch (...) {
      Application->HandleException(this);
    }
  });
  Restart();
}

TTimer::~TTimer() { delete FImpl->timer.data(); }

void TTimer::SetInterval(int milliseconds) {
  FInterval = milliseconds;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Restart();
}

// Starting a running timer begins its count anew. An interval of 0 or less stops it, although
// Enabled still reads true.
void TTimer::Restart() {
  if (!FImpl->timer) return;
  if (FEnabled && FInterval > 0) {
    FImpl->timer->start(FInterval);
  } else {
    FImpl->timer->stop();
  }
}
