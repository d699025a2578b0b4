// The system clipboard.
#pragma once

#include "platform/vcl/graphics.h"

class TClipboard {
 public:
  // Replaces the clipboard's contents by a copy of the bitmap as an image.
  void Assign(const TBitmap* bitmap);
  bool HasBitmap() const;
  // Copies the clipboard's image into the bitmap; false if it holds none.
  bool GetBitmap(TBitmap* bitmap) const;
};

TClipboard* Clipboard();
