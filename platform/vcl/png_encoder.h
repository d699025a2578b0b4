// Private: PNG file bytes from a 32-bit image, written for speed.
//
// A plot has a handful of colours, so a palette of at most 256 entries holds
// every pixel: the image is written as indexed colour, packed to 1, 2, 4 or
// 8 bits per pixel, which is lossless and a fraction of the RGB size. Its
// rows are compressed as repeats of the row above and runs of one byte, with
// Huffman codes made for each block: a plot is long runs of one colour and
// rows like the one above, which this finds without a search, several times
// faster than zlib and smaller than its run-length matching. An image with
// more colours is written as 8-bit RGB, and a very large one row by row, with
// zlib's fastest level and run-length matching. No row filters.
//
// Reentrant: images on different threads may be encoded at the same time.
#pragma once

#include <QImage>

#include <string>

namespace vcl_qt {

// Appends the PNG file of `image` (any format; its alpha is dropped) to
// `bytes`. False, with `bytes` as it was, when the image is null or libpng
// fails.
bool EncodePng(const QImage& image, std::string& bytes);

}  // namespace vcl_qt
