// Private: memory for large bitmaps' pixels.
//
// A page drawn as a picture is megabytes of pixels, all written at once when
// the bitmap is whitened. Memory new from the system comes in 4 KiB pages,
// each a fault when first written: a 1600 x 1133 bitmap is 1,800 faults,
// which cost more than whitening it (20 ms against 0.5 ms on a virtual
// machine). Here large blocks are mapped in huge pages where the system
// grants them on request (transparent huge pages, "madvise"), a fault per
// 2 MiB, and a block a bitmap gives back is kept for the next one, up to a
// few, so a batch of pictures maps its memory once.
//
// Thread-safe: images may be made and released on any thread.
#pragma once

#include <QImage>

namespace vcl_qt {

// A width x height image of `format` (32 bits a pixel) whose pixels are not
// set yet; a small one is Qt's own. A null image when memory runs out.
QImage NewLargeImage(int width, int height, QImage::Format format);

}  // namespace vcl_qt
