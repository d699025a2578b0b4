// Private: what a TBitmap holds.
#pragma once

#include <QImage>

#include <functional>
#include <memory>

#include "platform/vcl/canvas_qt.h"
#include "platform/vcl/graphics.h"

struct TBitmap::Impl {
  QImage image;  // Format_RGB32; null while either side is 0
  int width = 0;
  int height = 0;
  std::unique_ptr<ImageCanvas> canvas;
  // Told after every change of size or pixels (a picture repaints its image).
  std::function<void()> onChange;

  void Changed() {
    if (onChange) onChange();
  }
  // Resizes, keeping the pixels that remain and whitening the new ones.
  void Resize(int width, int height);
};
