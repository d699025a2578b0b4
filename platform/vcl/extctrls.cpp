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
  if (FBitmap) FBitmap->GetImpl()->onChange = nullptr;
}

void TPicture::Assign(const TGraphic* source) {
  const auto* bitmap = dynamic_cast<const TBitmap*>(source);
  if (bitmap == nullptr) {
    FBitmap.reset();
    Changed();
    return;
  }
  Bitmap()->Assign(bitmap);  // reports the change itself
}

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

// Paints the picture at natural size from the top-left corner; the widget's
// bounds clip it.
class ImageWidget : public QWidget {
 public:
  explicit ImageWidget(TPicture* picture) : FPicture(picture) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    auto* bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic());
    if (bitmap == nullptr || bitmap->Width() == 0) return;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawImage(QPoint(0, 0), bitmap->GetImpl()->image);
  }

 private:
  TPicture* FPicture;
};

}  // namespace

TImage::TImage(TComponent* owner)
    : TControl(owner, std::make_unique<Impl>(new ImageWidget(&FPicture))) {
  SetBounds(0, 0, 105, 105);
  FPicture.OnChange = [this]() { PictureChanged(); };
}

TImage::~TImage() { FPicture.OnChange = nullptr; }

TCanvas* TImage::Canvas() {
  if (FPicture.Width() == 0 || FPicture.Height() == 0) {
    FPicture.Bitmap()->SetWidth(Width());
    FPicture.Bitmap()->SetHeight(Height());
  }
  return FPicture.Bitmap()->Canvas();
}

void TImage::PictureChanged() { Invalidate(); }

// --- TTimer ------------------------------------------------------------------

struct TTimer::Impl {
  QPointer<QTimer> timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), FImpl(std::make_unique<Impl>()) {
  FImpl->timer = new QTimer;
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

void TTimer::Restart() {
  if (!FImpl->timer) return;
  if (FEnabled && FInterval > 0) {
    FImpl->timer->start(FInterval);
  } else {
    FImpl->timer->stop();
  }
}
