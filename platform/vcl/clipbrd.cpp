// The system clipboard through Qt.
#include "platform/vcl/clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "platform/vcl/bitmap_impl.h"
#include "platform/vcl/qt_bridge.h"

// Carries images between a TBitmap and Qt's clipboard through the bitmap's QImage. Each TClipboard
// method calls EnsureGuiApplication first, since Qt's clipboard needs the application object. An
// empty bitmap clears the clipboard; otherwise it gets a deep copy.
void TClipboard::Assign(const TBitmap* bitmap) {
  vcl_qt::EnsureGuiApplication();
  if (bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0) {
    QGuiApplication::clipboard()->clear();
    return;
  }
  QGuiApplication::clipboard()->setImage(bitmap->GetImpl()->image.copy());
}

bool TClipboard::HasBitmap() const {
  vcl_qt::EnsureGuiApplication();
  return !QGuiApplication::clipboard()->image().isNull();
}

bool TClipboard::GetBitmap(TBitmap* bitmap) const {
  vcl_qt::EnsureGuiApplication();
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull() || bitmap == nullptr) return false;
  TBitmap::Impl* impl = bitmap->GetImpl();
  // Width and height are read from the converted image, and Changed() follows once all three
  // agree.
  impl->image = image.convertToFormat(QImage::Format_RGB32);
  impl->width = impl->image.width();
  impl->height = impl->image.height();
  impl->Changed();
  return true;
}

TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
