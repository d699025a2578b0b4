// Private: hatched areas in vector pictures, kept to a size that does not
// grow with the number of lines.
//
// SVG: Qt's SVG generator writes no patterns, so a hatched area is filled
// with a placeholder, a gradient brush whose colour numbers the hatch, and
// the finished file is rewritten: each placeholder gradient becomes a
// <pattern> (one tile across the line spacing, holding one line of the pen's
// colour and width, turned to the angle and anchored on a line), and the
// fills that named it name the pattern. Our drawing makes no other
// gradients, so every gradient in the file is a placeholder.
//
// PDF: Qt's PDF writer turns a pattern brush into a tiling pattern of its
// own fixed 8-unit cell and line width and drops the brush's transform, so
// it cannot hold a hatch's spacing, angle and width. A hatched area is
// instead one path of lines across the area's box, stroked once inside the
// area as a clip path: the file holds the lines' ends and nothing per line
// beside them.
#pragma once

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

namespace vcl_qt {

struct SvgHatch {
  THatchF Hatch;
  QColor Color;
  double Width = 0;  // 0: a hairline
};

// The most hatches one SVG file numbers; later ones are drawn as lines.
inline constexpr std::size_t kMaxSvgHatches = 0xFFFFFE;

// The placeholder fill of the hatch numbered `index` (below kMaxSvgHatches).
QBrush SvgHatchPlaceholder(std::size_t index);

// The SVG file `svg` with every placeholder replaced by its hatch's pattern.
std::string SvgWithHatchPatterns(const QByteArray& svg, const std::vector<SvgHatch>& hatches);

// Strokes the lines of `hatch` over the part of `area` inside `extent`,
// with `pen`, clipped to `area`. At most kMaxClippedHatchLines lines: a
// finer hatch is drawn with every n-th line, which the output cannot tell
// apart from the full set anyway at such a count.
inline constexpr int kMaxClippedHatchLines = 4096;
void StrokeClippedHatch(QPainter* painter, const QPainterPath& area, const QRectF& extent,
                        const THatchF& hatch, const QPen& pen);

}  // namespace vcl_qt
