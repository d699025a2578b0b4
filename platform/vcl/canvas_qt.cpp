// Drawing with Qt, the way the platform draws.
#include "platform/vcl/canvas_qt.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vcl/bitmap_impl.h"
#include "platform/vcl/qt_bridge.h"

namespace {

// Products of 32-bit coordinate differences need more than 64 bits.
__extension__ typedef __int128 Wide;

std::int64_t FloorDiv(Wide numerator, Wide denominator) {
  Wide quotient = numerator / denominator;
  if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) --quotient;
  return static_cast<std::int64_t>(quotient);
}

// On/off runs in pixels of the styles of 1-pixel pens; empty: solid.
std::vector<int> DashRuns(TPenStyle style) {
  switch (style) {
    case psDot: return {1, 1};
    case psDash: return {18, 6};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

std::int64_t FloorDiv64(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

bool DashOn(const std::vector<int>& runs, std::int64_t index) {
  if (runs.empty()) return true;
  int period = 0;
  for (int r : runs) period += r;
  std::int64_t at = index % period;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (at < runs[i]) return i % 2 == 0;
    at -= runs[i];
  }
  return true;
}

// Clips the segment to the rectangle (Liang-Barsky); false if nothing is left.
bool ClipSegment(QLineF& line, const QRectF& box) {
  double t0 = 0, t1 = 1;
  const double dx = line.dx(), dy = line.dy();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {line.x1() - box.left(), box.right() - line.x1(), line.y1() - box.top(),
                       box.bottom() - line.y1()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const QPointF start = line.pointAt(t0), end = line.pointAt(t1);
  line = QLineF(start, end);
  return true;
}

// Sets `count` pixels from `at` on, in stores of four, two or one pixels
// that overlap as the count needs. A wide line's rows are a few pixels each,
// their count changing by one from row to row: a loop over them would be
// mispredicted at every row, while a line's counts mostly stay within one of
// these classes. The compiler makes a store of four one wide store without
// being told the processor.
[[gnu::always_inline]] inline void FillPixels(QRgb* at, int count, QRgb colour) {
  typedef std::uint32_t Four __attribute__((vector_size(16)));
  typedef std::uint32_t Two __attribute__((vector_size(8)));
  const Four four = {colour, colour, colour, colour};
  const Two two = {colour, colour};
  if (count > 8) {
    for (int i = 0; i + 4 < count; i += 4) std::memcpy(at + i, &four, sizeof four);
    std::memcpy(at + count - 4, &four, sizeof four);
  } else if (count > 4) {
    std::memcpy(at, &four, sizeof four);
    std::memcpy(at + count - 4, &four, sizeof four);
  } else if (count > 2) {
    std::memcpy(at, &two, sizeof two);
    std::memcpy(at + count - 2, &two, sizeof two);
  } else if (count > 0) {
    at[0] = colour;
    at[count - 1] = colour;
  }
}

// Canvas text is Unicode (UTF-8): a caller decodes text from elsewhere, such
// as a plot's labels, before drawing it. Control characters have no glyph
// and would break the line; they show as blanks.
QString TextForDrawing(const AnsiString& text) {
  QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (QChar& c : result) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return result;
}

}  // namespace

void QtCanvas::LineTo(int x, int y) {
  const TPoint from = PenPos;
  PenPos = {x, y};
  if (FPen.Style == psClear) return;
  QImage* raster = Raster();
  if (raster != nullptr && FPen.Width <= 1) {
    DrawThinLineOnRaster(*raster, from.X, from.Y, x, y);
  } else {
    DrawLineWithPainter(from.X, from.Y, x, y);
  }
}

namespace {

// What a run of drawing set, told to Touched once.
struct TouchedBox {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  // Pixels from..to of row y.
  void AddRun(int y, int from, int to) {
    left = std::min(left, from);
    right = std::max(right, to);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  void Add(int x, int y) { AddRun(y, x, x); }
  bool Any() const { return right >= left; }
  QRect Rect() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
};

// The pixels that raster drawing may set: the buffer and the box (the
// image's, within the canvas's clip).
struct RasterRows {
  RasterRows(QImage& image, const QRect& extent)
      : bits(image.bits()),  // detaches once, not per line
        stride(image.bytesPerLine()),
        box(extent & image.rect()) {}
  // One pixel, when it lies within the box.
  void Set(int x, int y, QRgb colour, TouchedBox& touched) const {
    if (!box.contains(x, y)) return;
    reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
    touched.Add(x, y);
  }
  uchar* bits;
  qsizetype stride;
  QRect box;
};

// Narrows the steps first..last of a line to those whose minor coordinate,
// minor0 + floor((2 i minorDelta + steps) / (2 steps)), lies in low..high:
// a line that crosses a band of the image costs what it sets there. Left as
// it is where the products might not fit 64 bits.
void NarrowToMinor(std::int64_t steps, std::int64_t minor0, std::int64_t minorDelta,
                   std::int64_t low, std::int64_t high, std::int64_t& first, std::int64_t& last) {
  constexpr std::int64_t kSafe = std::int64_t{1} << 29;
  const std::int64_t l = low - minor0, h = high - minor0;
  if (steps >= kSafe || std::llabs(l) >= kSafe || std::llabs(h) >= kSafe) return;
  if (minorDelta == 0) {  // every step at minor0
    if (l > 0 || h < 0) last = first - 1;
    return;
  }
  // minor >= low: 2 i minorDelta >= 2 steps l - steps; minor <= high:
  // 2 i minorDelta < 2 steps (h + 1) - steps.
  const std::int64_t d = 2 * minorDelta;
  const std::int64_t atLow = 2 * steps * l - steps, pastHigh = 2 * steps * (h + 1) - steps;
  if (d > 0) {
    first = std::max(first, -FloorDiv64(-atLow, d));
    last = std::min(last, -FloorDiv64(-pastHigh, d) - 1);
  } else {
    first = std::max(first, FloorDiv64(pastHigh, d) + 1);
    last = std::min(last, FloorDiv64(atLow, d));
  }
}

// Steps along the longer axis, one pixel per step, the end pixel left out,
// setting the pixels within the box. Only the steps inside the box are
// visited, so a line with far-away ends costs no more than one across it.
// `runs`: the on and off runs of a dashed style, empty when solid.
void SetThinLine(const RasterRows& raster, int x0, int y0, int x1, int y1,
                 const std::vector<int>& runs, QRgb colour, TouchedBox& touched) {
  const QRect& box = raster.box;
  if (box.isEmpty()) return;
  const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t major0 = xMajor ? x0 : y0;
  const std::int64_t minor0 = xMajor ? y0 : x0;
  const std::int64_t minorDelta = xMajor ? dy : dx;
  const int direction = (xMajor ? dx : dy) > 0 ? 1 : -1;
  // The pixels set lie in majorLow..majorHigh and minorLow..minorHigh.
  const std::int64_t majorLow = xMajor ? box.left() : box.top();
  const std::int64_t majorHigh = xMajor ? box.right() : box.bottom();
  const std::int64_t minorLow = xMajor ? box.top() : box.left();
  const std::int64_t minorHigh = xMajor ? box.bottom() : box.right();

  std::int64_t first = direction > 0 ? majorLow - major0 : major0 - majorHigh;
  std::int64_t last = direction > 0 ? majorHigh - major0 : major0 - majorLow;
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, steps - 1);
  if (first > last) return;
  NarrowToMinor(steps, minor0, minorDelta, minorLow, minorHigh, first, last);
  if (first > last) return;
  // The minor coordinate of step i, rounded to the nearest pixel, is
  // minor0 + floor((2 i minorDelta + steps) / (2 steps)). Its quotient and
  // remainder are found once for the first step and then carried from step
  // to step, so no step divides: a long line costs an add and a compare per
  // pixel.
  const std::int64_t denominator = 2 * steps;
  std::int64_t quotient = 0, remainder = 0;
  if (steps < (std::int64_t{1} << 30)) {  // the common case fits 64 bits
    const std::int64_t start = 2 * first * minorDelta + steps;
    quotient = FloorDiv64(start, denominator);
    remainder = start - quotient * denominator;
  } else {
    const Wide start = Wide{2} * first * minorDelta + steps;
    quotient = FloorDiv(start, denominator);
    remainder = static_cast<std::int64_t>(start - Wide{quotient} * denominator);
  }
  const std::int64_t quotientStep = FloorDiv64(2 * minorDelta, denominator);
  const std::int64_t remainderStep = 2 * minorDelta - quotientStep * denominator;
  uchar* const bits = raster.bits;
  const qsizetype stride = raster.stride;
  // Both coordinates change monotonically along the line, so the first and
  // the last pixel set span everything set.
  bool anySet = false;
  qsizetype firstX = 0, firstY = 0, lastX = 0, lastY = 0;
  const auto step = [&](std::int64_t i, auto on) {
    const std::int64_t minor = minor0 + quotient;
    quotient += quotientStep;
    remainder += remainderStep;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++quotient;
    }
    if (!on(i) || minor < minorLow || minor > minorHigh) return;
    const std::int64_t major = major0 + direction * i;
    const qsizetype px = xMajor ? major : minor, py = xMajor ? minor : major;
    reinterpret_cast<QRgb*>(bits + py * stride)[px] = colour;
    if (!anySet) firstX = px, firstY = py, anySet = true;
    lastX = px;
    lastY = py;
  };
  if (runs.empty()) {
    for (std::int64_t i = first; i <= last; ++i) step(i, [](std::int64_t) { return true; });
  } else {
    for (std::int64_t i = first; i <= last; ++i)
      step(i, [&](std::int64_t at) { return DashOn(runs, at); });
  }
  if (!anySet) return;
  touched.Add(static_cast<int>(firstX), static_cast<int>(firstY));
  touched.Add(static_cast<int>(lastX), static_cast<int>(lastY));
}

}  // namespace

void QtCanvas::DrawThinLineOnRaster(QImage& image, int x0, int y0, int x1, int y1, bool solid) {
  const RasterRows raster(image, Extent());
  TouchedBox touched;
  SetThinLine(raster, x0, y0, x1, y1, solid ? std::vector<int>() : DashRuns(FPen.Style), PenPixel(),
              touched);
  if (touched.Any()) Touched(touched.Rect());
}

void QtCanvas::DrawLineWithPainter(int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) return;
  const int width = std::max(FPen.Width, 1);
  QLineF line(x0, y0, x1, y1);
  // Far-away ends would overflow the rasteriser's fixed-point numbers.
  const QRectF reach = QRectF(Unclipped()).adjusted(-width - 2, -width - 2, width + 2, width + 2);
  if (!ClipSegment(line, reach)) return;
  QPainter* painter = BeginPaint();
  if (painter == nullptr) return;
  painter->setRenderHint(QPainter::Antialiasing, false);
  QPen pen(vcl_qt::ToQColor(FPen.Color));
  pen.setWidth(width);
  const std::vector<int> runs = DashRuns(FPen.Style);
  if (width <= 1) {
    pen.setCapStyle(Qt::FlatCap);
    if (!runs.empty()) {
      pen.setDashPattern(QList<qreal>(runs.begin(), runs.end()));
      // A line drawn through pixel centres starts half a pixel into its first
      // pixel: so do its dashes, which then cover whole pixels as on the
      // raster (a one-pixel dot on a pixel's edge smooths to a solid grey).
      pen.setDashOffset(LineOffset());
    }
  } else {
    // Wide pens draw solid with round ends, whatever their style.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  painter->setPen(pen);
  painter->drawLine(line.translated(LineOffset(), LineOffset()));
  EndPaint(painter, QRectF(line.p1(), line.p2()).normalized().toAlignedRect().adjusted(-width, -width, width, width));
}

// Qt's fonts rest on fontconfig, shared by every thread, whose own locks
// are set up in ways that ThreadSanitizer cannot follow; canvases on several
// threads (plotix-render's workers) measure and draw text one at a time.
static std::mutex& TextLock() {
  static std::mutex lock;
  return lock;
}

int QtCanvas::TextWidth(const AnsiString& text) {
  vcl_qt::EnsureGuiApplication();
  const std::lock_guard<std::mutex> hold(TextLock());
  const QFont font = vcl_qt::ToQFont(FFont, PixelsPerInch(), Raster() == nullptr);
  QPaintDevice* device = MetricsDevice();
  const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
  return metrics.horizontalAdvance(TextForDrawing(text));
}

void QtCanvas::TextOut(int x, int y, const AnsiString& text) {
  vcl_qt::EnsureGuiApplication();
  const std::lock_guard<std::mutex> hold(TextLock());
  const QFont font = vcl_qt::ToQFont(FFont, PixelsPerInch(), Raster() == nullptr);
  QPaintDevice* device = MetricsDevice();
  const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
  const QString drawn = TextForDrawing(text);
  const int width = metrics.horizontalAdvance(drawn);
  if (!drawn.isEmpty()) {
    if (QPainter* painter = BeginPaint()) {
      const QRect box(x, y, width, metrics.height());
      if (FBrush.Style == bsSolid) painter->fillRect(box, vcl_qt::ToQColor(FBrush.Color));
      painter->setFont(font);
      painter->setPen(vcl_qt::ToQColor(FFont.Color));
      painter->drawText(QPoint(x, y + metrics.ascent()), drawn);
      EndPaint(painter, box);
    }
  }
  PenPos = {x + width, y};
}

void QtCanvas::FillRect(const TRect& rect) {
  if (FBrush.Style != bsSolid) return;
  const QRect box(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
  if (box.isEmpty()) return;
  const QRect visible = box & Extent();
  if (visible.isEmpty()) return;
  if (QPainter* painter = BeginPaint()) {
    painter->fillRect(visible, vcl_qt::ToQColor(FBrush.Color));
    EndPaint(painter, visible);
  }
}

void QtCanvas::Draw(int x, int y, TGraphic* graphic) {
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  if (bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  // A shared copy: painting detaches the target, so a bitmap drawn onto
  // itself is read as it was before.
  const QImage source = bitmap->GetImpl()->image;
  if (QPainter* painter = BeginPaint()) {
    painter->drawImage(QPoint(x, y), source);
    EndPaint(painter, QRect(x, y, source.width(), source.height()));
  }
}

void QtCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  if (bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  const QImage source = bitmap->GetImpl()->image;
  const QRectF target(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
  // Only the part that lands on the canvas is scaled: a rectangle many times
  // the canvas's size costs no more than the canvas.
  const QRectF visible = target & QRectF(Unclipped());
  if (visible.isEmpty()) return;
  const double scaleX = target.width() / source.width(), scaleY = target.height() / source.height();
  const QRectF from((visible.left() - target.left()) / scaleX,
                    (visible.top() - target.top()) / scaleY, visible.width() / scaleX,
                    visible.height() / scaleY);
  if (QPainter* painter = BeginPaint()) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform, scaleX < 1 || scaleY < 1);
    painter->drawImage(visible, source, from);
    EndPaint(painter, visible.toAlignedRect());
  }
}

QPainter* ImageCanvas::BeginPaint() {
  QImage* image = FImage();
  if (image == nullptr || !FPainter.begin(image)) return nullptr;
  if (FClip) FPainter.setClipRect(*FClip);
  return &FPainter;
}

void ImageCanvas::EndPaint(QPainter* painter, const QRect& touched) {
  painter->end();
  const QRect area = touched & Extent();
  if (!area.isEmpty()) Touched(area);
}

QRect ImageCanvas::Extent() const {
  QImage* image = FImage();
  if (image == nullptr) return QRect();
  return FClip ? image->rect() & *FClip : image->rect();
}

// --- Fine drawing ----------------------------------------------------------------

namespace {

// Painter coordinates beyond this would overflow the rasteriser's fixed-point
// numbers; a fitted drawing never comes near it.
constexpr double kFarAway = 4.0e6;

// A dash or gap of length 0 is drawn this long, in pen widths: a dot.
constexpr double kShortestDashOfWidth = 1e-3;

QPointF ToQPointF(TPointF p) {
  return {std::clamp(p.X, -kFarAway, kFarAway), std::clamp(p.Y, -kFarAway, kFarAway)};
}

// On a raster, fine drawing is not smoothed: a plot keeps a handful of
// colours (its PNG, indexed, is written several times faster and smaller),
// and lines, fills and text cost a fraction of smoothed ones; a vector
// picture is smoothed by its viewer.
//
// Labels are set in a face at a reference size, then scaled by the painter
// to any height and cell: a fraction of a pixel counts as much as on a page
// at real size. In a monospaced face every character advances by one cell;
// in a proportional face by its own width.
constexpr double kReferencePixels = 100;
// A proportional face's nominal capitals and cell, in ems (TTextLayout).
constexpr double kCapitalOfEm = 0.7;
constexpr double kCellOfEm = 0.75;

struct LabelFace {
  int index = 0;  // FaceIndex
  QFont font;
  bool proportional = false;
  double capHeight = 1;
  double advance = 1;  // monospaced: the cell
  double ascent = 1;
  double descent = 0;
};

// Four kinds of face (the plotter's DejaVu Sans Mono, Liberation Mono,
// Sans and Serif), each upright or italic, regular or bold.
constexpr int kFaceCount = 16;

int FaceIndex(const TTextLayout& layout) {
  const bool serif = layout.Family == TTextLayout::Serif;
  const bool proportional = layout.Proportional && layout.Family != TTextLayout::Plotter;
  const int kind = proportional ? (serif ? 3 : 2) : (serif ? 1 : 0);
  return kind * 4 + (layout.Italic ? 2 : 0) + (layout.Bold ? 1 : 0);
}

// Called with the text lock held.
const LabelFace& Labels(int index = 0) {
  static std::unique_ptr<LabelFace> faces[kFaceCount];
  std::unique_ptr<LabelFace>& face = faces[index];
  if (face) return *face;
  face = std::make_unique<LabelFace>();
  LabelFace& f = *face;
  f.index = index;
  const int kind = index / 4;
  f.proportional = kind >= 2;
  static const QStringList kFamilies[] = {
      {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
       QStringLiteral("monospace")},
      {QStringLiteral("Liberation Mono"), QStringLiteral("Nimbus Mono PS"),
       QStringLiteral("monospace")},
      {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
       QStringLiteral("sans-serif")},
      {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"), QStringLiteral("serif")},
  };
  f.font = QFont(kFamilies[kind].front());
  f.font.setFamilies(kFamilies[kind]);
  f.font.setStyleHint(kind == 3 ? QFont::Serif : kind == 2 ? QFont::SansSerif : QFont::Monospace);
  f.font.setPixelSize(static_cast<int>(kReferencePixels));
  f.font.setHintingPreference(QFont::PreferNoHinting);
  f.font.setKerning(false);
  if (index % 4 >= 2) f.font.setItalic(true);
  if (index % 2 == 1) f.font.setWeight(QFont::Bold);
  const QFontMetricsF metrics(f.font);
  f.capHeight = metrics.capHeight() > 0 ? metrics.capHeight() : 0.7 * metrics.ascent();
  f.advance = metrics.horizontalAdvance(QLatin1Char('M'));
  f.ascent = metrics.ascent();
  f.descent = metrics.descent();
  return f;
}

// The outline of a character at the reference size, the baseline at y = 0,
// and how far it advances. A character the face lacks comes from another
// font; in a monospaced face it is narrowed to the cell when it is wider.
// Called with the text lock held.
struct Character {
  QPainterPath outline;
  double advance = 0;
};

const Character& CharacterOf(const LabelFace& face, char32_t c) {
  static std::unordered_map<std::uint64_t, Character> cache;
  const std::uint64_t key = static_cast<std::uint64_t>(face.index) << 32 | c;
  auto found = cache.find(key);
  if (found == cache.end()) {
    const QString character = QString::fromUcs4(&c, 1);
    Character made;
    made.outline.addText(0, 0, face.font, character);
    const double own = QFontMetricsF(face.font).horizontalAdvance(character);
    made.advance = face.proportional ? own : face.advance;
    if (!face.proportional && own > face.advance)
      made.outline = QTransform::fromScale(face.advance / own, 1).map(made.outline);
    found = cache.emplace(key, std::move(made)).first;
  }
  return found->second;
}

// Where each character of a label starts at the reference size, and (last)
// where the label ends.
std::vector<double> CharacterStarts(const LabelFace& face, const QList<uint>& characters) {
  std::vector<double> starts;
  starts.reserve(static_cast<std::size_t>(characters.size()) + 1);
  if (!face.proportional) {
    for (qsizetype i = 0; i <= characters.size(); ++i)
      starts.push_back(static_cast<double>(i) * face.advance);
    return starts;
  }
  double x = 0;
  for (const uint c : characters) {
    starts.push_back(x);
    x += CharacterOf(face, c).advance;
  }
  starts.push_back(x);
  return starts;
}

QPainterPath LabelOutlines(const LabelFace& face, const QList<uint>& characters,
                           const std::vector<double>& starts) {
  QPainterPath outlines;
  double x = 0;  // a monospaced face's cells, added up
  for (qsizetype i = 0; i < characters.size(); ++i) {
    const QPainterPath& glyph = CharacterOf(face, characters[i]).outline;
    const double start = face.proportional ? starts[i] : x;
    if (!glyph.isEmpty()) outlines.addPath(glyph.translated(start, 0));
    x += face.advance;
  }
  return outlines;
}

// A character filled at one size, turn and slant, as runs of pixels around
// its origin: a plot repeats a handful of label styles, and stamping the runs
// costs a fraction of filling the outline again.
struct GlyphStamp {
  struct Run {
    int dy, dx, length;
  };
  std::vector<Run> runs;  // by rows, top to bottom
};

struct StampKey {
  int face;
  char32_t c;
  double m11, m12, m21, m22;
  bool operator==(const StampKey&) const = default;
};

struct StampKeyHash {
  std::size_t operator()(const StampKey& k) const {
    std::size_t h = std::hash<char32_t>()(k.c) * 31 + static_cast<std::size_t>(k.face);
    for (double v : {k.m11, k.m12, k.m21, k.m22}) h = h * 1000003u ^ std::hash<double>()(v);
    return h;
  }
};

// Stamps larger than this are filled directly: a few labels of a huge size
// would hold a lot of memory for little gain.
constexpr int kLargestStamp = 256;
// A label starts a new set of stamps when the last holds this many.
constexpr std::size_t kStampsKept = 4096;

// The stamps made so far. A label holds the set its stamps are in while it
// sets them, so that a new set may replace it meanwhile: one count changed
// per label, not one per character, which the two threads drawing a view's
// bands would bounce between their caches.
struct StampSet {
  std::unordered_map<StampKey, std::unique_ptr<const GlyphStamp>, StampKeyHash> stamps;
};

// The set new labels look up; called with the text lock held.
std::shared_ptr<StampSet>& CurrentStamps() {
  static std::shared_ptr<StampSet> current = std::make_shared<StampSet>();
  return current;
}

// The stamp of `c` under the linear part `shape` of a label's placement, in
// `set`; nullptr when it would be larger than kLargestStamp. Called with the
// text lock held.
const GlyphStamp* StampFor(StampSet& set, const LabelFace& face, char32_t c,
                           const QTransform& shape) {
  const StampKey key{face.index, c, shape.m11(), shape.m12(), shape.m21(), shape.m22()};
  if (auto found = set.stamps.find(key); found != set.stamps.end()) return found->second.get();
  const QPainterPath& outline = CharacterOf(face, c).outline;
  const QRect box = shape.map(outline).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
  if (box.width() > kLargestStamp || box.height() > kLargestStamp) return nullptr;
  auto stamp = std::make_unique<GlyphStamp>();
  if (!outline.isEmpty()) {
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setTransform(shape * QTransform::fromTranslate(-box.left(), -box.top()));
    painter.fillPath(outline, Qt::white);
    painter.end();
    for (int y = 0; y < mask.height(); ++y) {
      const uchar* row = mask.constScanLine(y);
      for (int x = 0; x < mask.width();) {
        if (row[x] == 0) {
          ++x;
          continue;
        }
        int end = x + 1;
        while (end < mask.width() && row[end] != 0) ++end;
        stamp->runs.push_back({box.top() + y, box.left() + x, end - x});
        x = end;
      }
    }
  }
  return set.stamps.emplace(key, std::move(stamp)).first->second.get();
}

}  // namespace

namespace {

// True when points that lie `reach` or less from the rectangle all miss it:
// the drawing is far outside a raster (a small part of a zoomed plot), and
// the painter need not be started for it.
bool Outside(std::span<const TPointF> points, const QRect& extent, double reach) {
  double left = points[0].X, right = left, top = points[0].Y, bottom = top;
  for (const TPointF& p : points) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  return right + reach < extent.left() || left - reach > extent.right() + 1 ||
         bottom + reach < extent.top() || top - reach > extent.bottom() + 1;
}

// A raster's area of more edges than kManyFillEdges, which cross rows on
// average by more than kCrowdedFillEdges at a time, is filled by
// FillManyEdgesOnRaster.
constexpr std::size_t kManyFillEdges = 4096;
constexpr double kCrowdedFillEdges = 256;

}  // namespace

void QtCanvas::PolylineF(std::span<const TPointF> points) {
  if (points.empty()) return;
  QImage* raster = Raster();
  double width = FPen.FineWidth > 0 ? FPen.FineWidth : 0;
  if (raster != nullptr && Outside(points, Extent(), width / 2 + 2)) return;
  // On a raster a pen up to a pixel and a half wide is one pixel wide,
  // set pixel by pixel without smoothing (as the plotter's own dialect and
  // other HP-GL viewers draw): many times faster than outlines stroked and
  // filled by the painter, and a plot then has few colours, which its PNG
  // keeps short.
  if (raster != nullptr && width <= 1.5) {
    if (FPen.DashLengths.empty() || !DashThinPolylineOnRaster(*raster, points)) {
      ThinPolylineOnRaster(*raster, points);
    }
    return;
  }
  if (raster != nullptr && WidePolylineOnRaster(*raster, points, width)) return;
  QPainter* painter = BeginPaint();
  if (painter == nullptr) return;
  // Otherwise a raster draws at least one pixel wide; a vector picture's
  // width 0 is a hairline.
  if (raster != nullptr) width = std::max(width, 1.0);
  QPen pen(vcl_qt::ToQColor(FPen.Color));
  pen.setWidthF(width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  // Qt counts dashes in pen widths; a dash of length 0 is a dot, which a
  // round cap draws as wide as the pen.
  if (!FPen.DashLengths.empty()) {
    const double unit = width > 0 ? width : 1;
    QList<qreal> pattern;
    for (double length : FPen.DashLengths) {
      pattern.append(std::max(length / unit, kShortestDashOfWidth));
    }
    if (pattern.size() % 2 != 0) pattern.append(pattern);
    pen.setDashPattern(pattern);
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, raster == nullptr);
  painter->setPen(pen);
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(points.size()));
  bool moves = false;
  for (const TPointF& p : points) {
    line.append(ToQPointF(p));
    moves = moves || line.back() != line.front();
  }
  if (moves) {
    painter->drawPolyline(line);
  } else {
    painter->drawPoint(line.front());
  }
  painter->restore();
  const double reach = width / 2 + 2;
  EndPaint(painter, line.boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect());
}

void QtCanvas::PolygonF(std::span<const std::vector<TPointF>> rings, TFillRule rule) {
  if (Raster() != nullptr &&
      std::all_of(rings.begin(), rings.end(), [&](const std::vector<TPointF>& ring) {
        return ring.empty() || Outside(ring, Extent(), 2);
      })) {
    return;
  }
  // Ordinary areas keep the painter's fill (and their pictures their pixels);
  // only one of thousands of edges that cross rows by the hundreds each
  // (a polygon crossing itself all over) is filled on the raster.
  if (QImage* raster = Raster(); raster != nullptr) {
    std::size_t edges = 0;
    double rows = 0;
    for (const std::vector<TPointF>& ring : rings) {
      edges += ring.size();
      for (std::size_t i = 0; i < ring.size(); ++i)
        rows += std::fabs(ring[(i + 1) % ring.size()].Y - ring[i].Y);
    }
    if (edges > kManyFillEdges && rows > kCrowdedFillEdges * Unclipped().height()) {
      FillManyEdgesOnRaster(*raster, rings, rule);
      return;
    }
  }
  QPainterPath path;
  path.setFillRule(rule == TFillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  for (const std::vector<TPointF>& ring : rings) {
    if (ring.size() < 2) continue;
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(ring.size()));
    for (const TPointF& p : ring) polygon.append(ToQPointF(p));
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  if (path.isEmpty()) return;
  QPainter* painter = BeginPaint();
  if (painter == nullptr) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, Raster() == nullptr);
  painter->fillPath(path, vcl_qt::ToQColor(FPen.Color));
  painter->restore();
  EndPaint(painter, path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void QtCanvas::TextOutF(TPointF at, const AnsiString& text, const TTextLayout& layout) {
  const QString drawn = TextForDrawing(text);
  const double run = std::hypot(layout.RunX, layout.RunY);
  if (drawn.isEmpty() || !(layout.Height > 0) || !std::isfinite(layout.Height) ||
      !std::isfinite(run) || !std::isfinite(layout.CellWidth) || !std::isfinite(layout.Slant)) {
    return;
  }
  if (Raster() != nullptr) {
    // However it is turned, slanted and anchored, a label stays within its
    // box's diagonal (twice over, for a generous cell) of its anchor.
    const double cell = std::max(layout.CellWidth, 2 * layout.Height);
    const double reach = 2 * (static_cast<double>(drawn.size()) * cell + layout.Height) *
                         (1 + std::abs(layout.Slant));
    if (Outside(std::span<const TPointF>(&at, 1), Extent(), reach)) return;
  }
  vcl_qt::EnsureGuiApplication();
  std::unique_lock<std::mutex> hold(TextLock());
  const LabelFace& face = Labels(FaceIndex(layout));
  const QList<uint> characters = drawn.toUcs4();
  const std::vector<double> starts = CharacterStarts(face, characters);
  double scaleX, scaleY, boxWidth;
  if (!face.proportional) {
    // Capitals Height high, each character one cell.
    scaleY = layout.Height / face.capHeight;
    const double cell = layout.CellWidth > 0 ? layout.CellWidth : face.advance * scaleY;
    scaleX = cell / face.advance;
    boxWidth = static_cast<double>(characters.size()) * cell;
  } else {
    const double em = layout.Height / kCapitalOfEm;
    scaleY = em / kReferencePixels;
    scaleX = layout.CellWidth > 0 ? scaleY * layout.CellWidth / (kCellOfEm * em) : scaleY;
    boxWidth = starts.back() * scaleX;
  }
  const double alongRun[] = {0, boxWidth / 2, boxWidth};
  const double aboveBase[] = {0, layout.Height / 2, layout.Height};

  // Read from the last step to the first: the glyphs are scaled to the cell
  // and height, slanted, moved so that the anchor falls on the box's chosen
  // point, turned to the run and put at the anchor.
  QTransform place;
  place.translate(at.X, at.Y);
  if (run > 0) place.rotateRadians(std::atan2(layout.RunY, layout.RunX));
  place.translate(-alongRun[layout.HAlign], aboveBase[layout.VAlign]);
  place.shear(-layout.Slant, 0);
  place.scale(scaleX, scaleY);
  const QRectF glyphs(0, -face.ascent, starts.back(), face.ascent + face.descent);
  const QRectF touched = place.mapRect(glyphs);
  if (!touched.intersects(QRectF(Extent()).adjusted(-1, -1, 1, 1))) return;

  const bool smooth = Raster() == nullptr;
  // A raster gets each character stamped from pixels filled once per size
  // and turn, its origin on the nearest pixel; the font engine would render
  // every glyph afresh for each new size and turn. A vector picture gets
  // real text, to search and select.
  if (!smooth && StampLabel(face.index, characters, starts, place, hold)) return;
  QPainter* painter = BeginPaint();
  if (painter == nullptr) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, smooth);
  painter->setRenderHint(QPainter::TextAntialiasing, smooth);
  painter->setTransform(place, true);
  if (!smooth) {
    painter->fillPath(LabelOutlines(face, characters, starts), vcl_qt::ToQColor(FPen.Color));
  } else {
    painter->setFont(face.font);
    painter->setPen(vcl_qt::ToQColor(FPen.Color));
    painter->drawText(QPointF(0, 0), drawn);
  }
  painter->restore();
  EndPaint(painter, touched.toAlignedRect().adjusted(-1, -1, 1, 1));
}

bool QtCanvas::StampLabel(int faceIndex, const QList<uint>& characters,
                          const std::vector<double>& starts, const QTransform& place,
                          std::unique_lock<std::mutex>& textLock) {
  const LabelFace& face = Labels(faceIndex);
  const QTransform shape(place.m11(), place.m12(), place.m21(), place.m22(), 0, 0);
  std::shared_ptr<StampSet>& current = CurrentStamps();
  if (current->stamps.size() >= kStampsKept) current = std::make_shared<StampSet>();
  const std::shared_ptr<StampSet> held = current;
  std::vector<const GlyphStamp*> stamps;
  stamps.reserve(static_cast<std::size_t>(characters.size()));
  for (const uint c : characters) {
    stamps.push_back(StampFor(*held, face, c, shape));
    if (stamps.back() == nullptr) return false;
  }
  // The stamps are this label's own now: another thread's labels may be
  // looked up while these are set.
  textLock.unlock();
  QImage& image = *Raster();
  const QRgb colour = PenPixel();
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const QRect box = Extent() & image.rect();
  TouchedBox touched;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const QPointF origin = place.map(QPointF(starts[i], 0));
    if (!(std::abs(origin.x()) < kFarAway && std::abs(origin.y()) < kFarAway)) continue;
    const int ox = static_cast<int>(std::floor(origin.x() + 0.5));
    const int oy = static_cast<int>(std::floor(origin.y() + 0.5));
    // Runs come row by row: only the rows within the box are visited.
    const std::vector<GlyphStamp::Run>& runs = stamps[i]->runs;
    auto run = std::lower_bound(
        runs.begin(), runs.end(), box.top() - oy,
        [](const GlyphStamp::Run& r, int dy) { return r.dy < dy; });
    for (; run != runs.end() && oy + run->dy <= box.bottom(); ++run) {
      const int y = oy + run->dy;
      const int from = std::max(ox + run->dx, box.left());
      const int to = std::min(ox + run->dx + run->length, box.right() + 1);
      if (from >= to) continue;
      FillPixels(reinterpret_cast<QRgb*>(bits + y * stride) + from, to - from, colour);
      touched.AddRun(y, from, to - 1);
    }
  }
  if (touched.Any()) Touched(touched.Rect());
  return true;
}

namespace {

int PixelOf(double v) { return static_cast<int>(std::floor(std::clamp(v, -kFarAway, kFarAway))); }

}  // namespace

void QtCanvas::SetPixelOnRaster(QImage& image, int x, int y) {
  if (!image.valid(x, y) || !Extent().contains(x, y)) return;
  reinterpret_cast<QRgb*>(image.scanLine(y))[x] = PenPixel();
  Touched(QRect(x, y, 1, 1));
}

void QtCanvas::ThinPolylineOnRaster(QImage& image, std::span<const TPointF> points) {
  const RasterRows raster(image, Extent());
  const QRgb colour = PenPixel();
  const std::vector<int> solid;
  TouchedBox touched;
  int x0 = PixelOf(points[0].X), y0 = PixelOf(points[0].Y);
  for (const TPointF& p : points.subspan(1)) {
    const int x1 = PixelOf(p.X), y1 = PixelOf(p.Y);
    SetThinLine(raster, x0, y0, x1, y1, solid, colour, touched);
    x0 = x1;
    y0 = y1;
  }
  raster.Set(x0, y0, colour, touched);  // the end pixel, which a line leaves out
  if (touched.Any()) Touched(touched.Rect());
}

namespace {

// A pen's dash lengths as a pattern to walk: the lengths alternate on and
// off, each at least `shortest`; an odd count runs twice, so that the second
// time round swaps them (as a painter's pattern does). False for a length
// that is no number.
bool DashPattern(const std::vector<double>& lengths, double shortest, std::vector<double>& pattern,
                 double& period) {
  pattern.clear();
  period = 0;
  for (double length : lengths) {
    if (!std::isfinite(length)) return false;
    pattern.push_back(std::max(length, shortest));
    period += pattern.back();
  }
  if (pattern.size() % 2 != 0) {
    pattern.insert(pattern.end(), pattern.begin(), pattern.end());
    period *= 2;
  }
  return true;
}

// Walks the pattern along the polyline from its start, and hands each dash,
// or the part of it on one segment, to `dash(from, to)`. Only the parts of
// segments within `reach` are walked; the pattern's phase still counts the
// parts outside. The period is at least a pixel, so the dashes handed are
// bounded by the length walked.
template <typename Dash>
void WalkDashes(std::span<const TPointF> points, const std::vector<double>& pattern, double period,
                const QRectF& reach, Dash dash) {
  double phase = 0;  // how far into the pattern the next segment begins
  for (std::size_t k = 1; k < points.size(); ++k) {
    const QPointF a = ToQPointF(points[k - 1]), b = ToQPointF(points[k]);
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (!(length > 0)) continue;
    QLineF visible(a, b);
    if (ClipSegment(visible, reach)) {
      const double from = std::hypot(visible.x1() - a.x(), visible.y1() - a.y());
      const double to = std::hypot(visible.x2() - a.x(), visible.y2() - a.y());
      const auto at = [&](double d) { return a + (b - a) * (d / length); };
      // The pattern's element at `from`, and how far into it.
      double into = std::fmod(phase + from, period);
      std::size_t element = 0;
      for (std::size_t n = 0; n < pattern.size(); ++n) {
        const bool passed =
            into > pattern[element] || (into == pattern[element] && pattern[element] > 0);
        if (!passed) break;
        into -= pattern[element];
        element = (element + 1) % pattern.size();
      }
      into = std::max(into, 0.0);
      // Each turn reaches the end of an element or of the visible part.
      for (double d = from;;) {
        const double elementEnd = d + (pattern[element] - into);
        const double end = std::min(elementEnd, to);
        // A dash that begins where the visible part ends is drawn by the
        // next segment, unless it is a dot.
        if (element % 2 == 0 && (end > d || pattern[element] == 0)) dash(at(d), at(end));
        if (elementEnd > to) break;
        d = elementEnd;
        into = 0;
        element = (element + 1) % pattern.size();
      }
    }
    phase = std::fmod(phase + length, period);
  }
}

bool AllAtOnePoint(std::span<const TPointF> points) {
  return std::all_of(points.begin(), points.end(),
                     [&](const TPointF& p) { return p.X == points[0].X && p.Y == points[0].Y; });
}

}  // namespace

bool QtCanvas::DashThinPolylineOnRaster(QImage& image, std::span<const TPointF> points) {
  std::vector<double> pattern;
  double period = 0;
  if (!DashPattern(FPen.DashLengths, 0, pattern, period)) return false;
  // Dashes finer than a pixel would look solid, and cost a step each; a
  // line that does not move is a dot whatever its pattern.
  if (!(period >= 1) || AllAtOnePoint(points)) return false;
  const QRectF reach = QRectF(image.rect()).adjusted(-2, -2, 2, 2);
  const RasterRows raster(image, Extent());
  const QRgb colour = PenPixel();
  const std::vector<int> solid;
  TouchedBox touched;
  WalkDashes(points, pattern, period, reach, [&](QPointF p, QPointF q) {
    const int x1 = PixelOf(q.x()), y1 = PixelOf(q.y());
    SetThinLine(raster, PixelOf(p.x()), PixelOf(p.y()), x1, y1, solid, colour, touched);
    raster.Set(x1, y1, colour, touched);
  });
  if (touched.Any()) Touched(touched.Rect());
  return true;
}

namespace {

// floor and ceil of a number far within 64 bits, without the library's care
// for every double: a wide line asks them for every segment.
[[gnu::always_inline]] inline double FloorOf(double v) {
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  return t > v ? t - 1 : t;
}
[[gnu::always_inline]] inline double CeilOf(double v) {
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  return t < v ? t + 1 : t;
}

// Sets pixels x0..x1 of a row: a wide line's rows are mostly four or fewer,
// set by four stores that overlap as the count needs, without a branch that
// the counts' changes from row to row would mispredict.
[[gnu::always_inline]] inline void SetRun(QRgb* row, int x0, int x1, QRgb colour) {
  if (x1 - x0 < 4) {
    row[x0] = colour;
    row[x1] = colour;
    row[std::min(x0 + 1, x1)] = colour;
    row[std::max(x1 - 1, x0)] = colour;
  } else {
    FillPixels(row + x0, x1 - x0 + 1, colour);
  }
}

// Where a wide line's runs go: the rows of an image within a box. It keeps
// what it set, told to Touched once a polyline. (Its numbers are of other
// types than the pixels, which the compiler then knows that no pixel
// overwrites: they stay in registers.)
class RowRuns {
 public:
  RowRuns(QImage& image, const QRect& box, QRgb colour)
      : bits_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
        colour_(colour),
        // A run's first pixel is the first whose centre lies at or right of
        // its left end, and left of the box's first column none is: a left
        // end held to half a pixel left of that column gives it; likewise
        // for the last pixel and the last column. Ends held so also convert
        // to int without fail.
        fromLow_(box.left() - 0.5),
        fromHigh_(box.right() + 1.0),
        toLow_(box.left() - 1.0),
        toHigh_(box.right() + 0.5) {}

  // Sets the pixels of row y whose centres lie from `from` to `to` (within
  // the box's columns).
  [[gnu::always_inline]] void Run(int y, double from, double to) {
    const double fromCentre = std::clamp(from - 0.5, fromLow_, fromHigh_);
    const double toCentre = std::clamp(to - 0.5, toLow_, toHigh_);
    // ceil and floor, exact for what is so held.
    int x0 = static_cast<int>(fromCentre), x1 = static_cast<int>(toCentre);
    x0 += x0 < fromCentre;
    x1 -= x1 > toCentre;
    Pixels(y, x0, x1);
  }

  // Sets pixels x0..x1 of row y, found as Run finds them; none when x0 > x1.
  [[gnu::always_inline]] void Pixels(int y, int x0, int x1) {
    if (x0 > x1) return;
    SetRun(bits_ + y * stride_, x0, x1, static_cast<QRgb>(colour_));
    left_ = std::min<std::int64_t>(left_, x0);
    right_ = std::max<std::int64_t>(right_, x1);
    top_ = std::min<std::int64_t>(top_, y);
    bottom_ = std::max<std::int64_t>(bottom_, y);
  }

  double FromLow() const { return fromLow_; }
  double FromHigh() const { return fromHigh_; }
  double ToLow() const { return toLow_; }
  double ToHigh() const { return toHigh_; }

  bool Any() const { return right_ >= left_; }
  QRect Touched() const {
    return QRect(QPoint(static_cast<int>(left_), static_cast<int>(top_)),
                 QPoint(static_cast<int>(right_), static_cast<int>(bottom_)));
  }

 private:
  QRgb* bits_;
  qsizetype stride_;
  std::uint64_t colour_;
  double fromLow_, fromHigh_, toLow_, toHigh_;
  std::int64_t left_ = INT_MAX, right_ = INT_MIN, top_ = INT_MAX, bottom_ = INT_MIN;
};

// x - a.x as a linear function of the rise; unbounded by default.
struct Edge {
  double at0 = 0, slope = 0;
  double At(double rise) const { return at0 + slope * rise; }
};

// What a segment's band is relative to its start: it depends on the step
// from its start to its end and on the radius alone.
struct Band {
  Band() = default;
  Band(double dx, double dy, double radius) {
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return;  // a point: its disc alone
    any = true;
    const double ux = dx / length, uy = dy / length;
    // Along the segment: 0 <= (x - a.x) ux + rise uy <= length.
    if (ux != 0) {
      Bound(-uy / ux, 0, length / ux, left, right);
    } else {
      riseFrom = std::min(0.0, length / uy);
      riseTo = std::max(0.0, length / uy);
    }
    // Across it: -radius <= (x - a.x) uy - rise ux <= radius.
    if (uy != 0) {
      Bound(ux / uy, -radius / uy, radius / uy, left2, right2);
    } else {
      riseFrom = std::max(riseFrom, -radius);
      riseTo = std::min(riseTo, radius);
    }
    // Numbers far within a double's range: rows worked out two at a time
    // give what one at a time gives (no infinity or NaN for the two kinds
    // of maximum and minimum to treat apart).
    constexpr double kModest = 1e100;
    modest = std::abs(left.slope) < kModest && std::abs(left2.slope) < kModest &&
             std::abs(left.at0) < kModest && std::abs(right.at0) < kModest &&
             std::abs(left2.at0) < kModest && std::abs(right2.at0) < kModest;
  }

  // The x - a.x between (low + slope rise) and (high + slope rise), whichever
  // is the smaller.
  static void Bound(double slope, double low, double high, Edge& left, Edge& right) {
    left = {std::min(low, high), slope};
    right = {std::max(low, high), slope};
  }

  bool any = false;     // the segment has a length
  bool modest = false;  // and its band's numbers are modest
  double riseFrom = -std::numeric_limits<double>::infinity();
  double riseTo = std::numeric_limits<double>::infinity();
  Edge left{-std::numeric_limits<double>::infinity(), 0};
  Edge right{std::numeric_limits<double>::infinity(), 0};
  Edge left2{-std::numeric_limits<double>::infinity(), 0};
  Edge right2{std::numeric_limits<double>::infinity(), 0};
};

// Bands by their step, for one radius. A trace of samples repeats a few
// hundred steps (its points lie on the plotter's grid of units), and a band
// looked up costs a fraction of one worked out, a square root and divisions
// in a chain. A band found is the very one worked out before.
class Bands {
 public:
  // Bands for the given radius from now on.
  void For(double radius) {
    if (radius == radius_) return;
    radius_ = radius;
    ++generation_;  // forgets every band kept
  }
  const Band& Of(double dx, double dy) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &dx, sizeof x);
    std::memcpy(&y, &dy, sizeof y);
    const std::uint64_t mixed = (x ^ (y * 0x9E3779B97F4A7C15u)) * 0xD6E8FEB86659FD93u;
    Slot& slot = slots_[mixed >> (64 - kBits)];
    if (slot.generation != generation_ || slot.x != x || slot.y != y) {
      slot.generation = generation_;
      slot.x = x;
      slot.y = y;
      slot.band = Band(dx, dy, radius_);
    }
    return slot.band;
  }

 private:
  static constexpr int kBits = 10;
  struct Slot {
    std::uint64_t generation = 0;  // none
    std::uint64_t x = 0, y = 0;
    Band band;
  };
  double radius_ = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t generation_ = 1;
  Slot slots_[std::size_t{1} << kBits];
};

#if defined(__SSE2__)
[[gnu::always_inline]] inline __m128d Both(double v) { return _mm_set1_pd(v); }
// Where `mask`, `a`; elsewhere `b`.
[[gnu::always_inline]] inline __m128d Where(__m128d mask, __m128d a, __m128d b) {
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}
#endif

// The pixels whose centres lie within `radius` of the segment a-b (a == b:
// of the point), row by row. The segment with its round ends is convex, so a
// row of it is one run: the hull of the runs of the discs at its ends and of
// the band between them. On a row at `rise` below a, the band's ends are
// linear in `rise` (Band).
// Without `endDisc`, the disc at b is left out: the next segment of a
// polyline sets it as the disc at its own start, the very same pixels.
class Capsule {
 public:
  Capsule(QPointF a, QPointF b, double radius, bool endDisc, const Band& band)
      : a_(a), b_(b), radius_(radius), endDisc_(endDisc), band_(band) {}

  double Top() const { return std::min(a_.y(), b_.y()) - radius_; }
  double Bottom() const { return std::max(a_.y(), b_.y()) + radius_; }

  // Sets rows y0..y1.
  [[gnu::always_inline]] void SetRows(int y0, int y1, RowRuns& runs) const {
    if (!Slanted()) {
      for (int y = y0; y <= y1; ++y) {
        double from = 0, to = 0;
        if (Row(y + 0.5, from, to)) runs.Run(y, from, to);
      }
      return;
    }
    // A segment that runs neither along nor across the rows: its band
    // reaches every row, and only the rows that a disc may reach look at it.
    int discFirst[2], discLast[2];
    DiscRows(a_, y0, y1, discFirst[0], discLast[0]);
    if (endDisc_) {
      DiscRows(b_, y0, y1, discFirst[1], discLast[1]);
    } else {
      discFirst[1] = y1 + 1, discLast[1] = y1;  // none
    }
    for (int y = y0; y <= y1;) {
      // The rows from y on that meet the same discs.
      int last = y1;
      bool near[2];
      for (int d = 0; d < 2; ++d) {
        near[d] = y >= discFirst[d] && y <= discLast[d];
        last = std::min(last, near[d] ? discLast[d] : y < discFirst[d] ? discFirst[d] - 1 : y1);
      }
      if (near[0] && near[1]) {
        SlantedRows<true, true>(y, last, runs);
      } else if (near[0]) {
        SlantedRows<true, false>(y, last, runs);
      } else if (near[1]) {
        SlantedRows<false, true>(y, last, runs);
      } else {
        SlantedRows<false, false>(y, last, runs);
      }
      y = last + 1;
    }
  }

 private:
  bool Slanted() const {
    return band_.any && std::isinf(band_.riseFrom) && std::isinf(band_.riseTo);
  }

  // The run of the row whose centres are at `centre`; false when it is empty.
  bool Row(double centre, double& left, double& right) const {
    left = std::numeric_limits<double>::infinity();
    right = -left;
    const double rise = centre - a_.y();
    if (band_.any && rise >= band_.riseFrom && rise <= band_.riseTo) {
      const double from = std::max(band_.left.At(rise), band_.left2.At(rise));
      const double to = std::min(band_.right.At(rise), band_.right2.At(rise));
      if (from <= to) {
        left = a_.x() + from;
        right = a_.x() + to;
      }
    }
    Disc(a_, rise, left, right);
    if (endDisc_) Disc(b_, centre - b_.y(), left, right);
    return left <= right;
  }

  void Disc(QPointF centreOf, double rise, double& left, double& right) const {
    if (!(std::abs(rise) <= radius_)) return;
    const double reach = std::sqrt(radius_ * radius_ - rise * rise);
    left = std::min(left, centreOf.x() - reach);
    right = std::max(right, centreOf.x() + reach);
  }

  // Rows y0..y1 whose centres lie within the radius of the disc at `centre`,
  // a row more to each side (clear of rounding): elsewhere the disc adds
  // nothing to a row.
  void DiscRows(QPointF centre, int y0, int y1, int& first, int& last) const {
    const double low = std::clamp(centre.y() - radius_ - 0.5, y0 - 1.0, y1 + 1.0);
    const double high = std::clamp(centre.y() + radius_ - 0.5, y0 - 1.0, y1 + 1.0);
    first = static_cast<int>(FloorOf(low)) - 1;
    last = static_cast<int>(CeilOf(high)) + 1;
  }

  // The rows first..last of a slanted segment, with the discs at a and b
  // where kDiscA and kDiscB say that they may reach: Row's very sums, with
  // what does not change from row to row taken out of the loop, two rows at
  // a time where the processor can.
  template <bool kDiscA, bool kDiscB>
  [[gnu::always_inline]] void SlantedRows(int first, int last, RowRuns& runs) const {
    const double ax = a_.x(), ay = a_.y(), bx = b_.x(), by = b_.y();
    const double radius = radius_;
    const Edge left = band_.left, right = band_.right, left2 = band_.left2, right2 = band_.right2;
    int y = first;
#if defined(__SSE2__)
    if (band_.modest) y = SlantedRowPairs<kDiscA, kDiscB>(first, last, runs);
#endif
    for (; y <= last; ++y) {
      const double centre = y + 0.5;
      const double rise = centre - ay;
      const double from = std::max(left.At(rise), left2.At(rise));
      const double to = std::min(right.At(rise), right2.At(rise));
      if constexpr (!kDiscA && !kDiscB) {
        if (from <= to) runs.Run(y, ax + from, ax + to);
      } else {
        double l = std::numeric_limits<double>::infinity(), r = -l;
        if (from <= to) {
          l = ax + from;
          r = ax + to;
        }
        if constexpr (kDiscA) {
          if (std::abs(rise) <= radius) {
            const double reach = std::sqrt(radius * radius - rise * rise);
            l = std::min(l, ax - reach);
            r = std::max(r, ax + reach);
          }
        }
        if constexpr (kDiscB) {
          const double riseB = centre - by;
          if (std::abs(riseB) <= radius) {
            const double reach = std::sqrt(radius * radius - riseB * riseB);
            l = std::min(l, bx - reach);
            r = std::max(r, bx + reach);
          }
        }
        if (l <= r) runs.Run(y, l, r);
      }
    }
  }

#if defined(__SSE2__)
  // SlantedRows' sums for rows first, first + 1, ... in pairs, the same
  // operations on two rows at once; returns the row after the last pair. The
  // band's numbers are modest, so that a maximum or minimum of two numbers
  // is the same whichever way it is taken (but for the sign of a zero, which
  // moves no pixel).
  template <bool kDiscA, bool kDiscB>
  [[gnu::always_inline]] int SlantedRowPairs(int first, int last, RowRuns& runs) const {
    const __m128d ax = Both(a_.x()), ay = Both(a_.y()), bx = Both(b_.x()), by = Both(b_.y());
    const __m128d radius = Both(radius_), radiusSquared = Both(radius_ * radius_);
    const __m128d slope = Both(band_.left.slope), slope2 = Both(band_.left2.slope);
    const __m128d left = Both(band_.left.at0), right = Both(band_.right.at0);
    const __m128d left2 = Both(band_.left2.at0), right2 = Both(band_.right2.at0);
    const __m128d half = Both(0.5), infinity = Both(std::numeric_limits<double>::infinity());
    const __m128d fromLow = Both(runs.FromLow()), fromHigh = Both(runs.FromHigh());
    const __m128d toLow = Both(runs.ToLow()), toHigh = Both(runs.ToHigh());
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    // The union with a disc: where a row's centre lies within the radius.
    const auto disc = [&](__m128d rise, __m128d centreX, __m128d& l, __m128d& r) {
      const __m128d within = _mm_cmple_pd(_mm_and_pd(rise, magnitude), radius);
      const __m128d reach = _mm_sqrt_pd(_mm_sub_pd(radiusSquared, _mm_mul_pd(rise, rise)));
      l = Where(within, _mm_min_pd(l, _mm_sub_pd(centreX, reach)), l);
      r = Where(within, _mm_max_pd(r, _mm_add_pd(centreX, reach)), r);
    };
    __m128d centre = _mm_set_pd(first + 1.5, first + 0.5);  // rows y and y + 1
    int y = first;
    for (; y < last; y += 2) {
      const __m128d rise = _mm_sub_pd(centre, ay);
      const __m128d along = _mm_mul_pd(slope, rise), across = _mm_mul_pd(slope2, rise);
      const __m128d from = _mm_max_pd(_mm_add_pd(left, along), _mm_add_pd(left2, across));
      const __m128d to = _mm_min_pd(_mm_add_pd(right, along), _mm_add_pd(right2, across));
      const __m128d band = _mm_cmple_pd(from, to);
      __m128d l = _mm_add_pd(ax, from), r = _mm_add_pd(ax, to);
      __m128d set = band;
      if constexpr (kDiscA || kDiscB) {
        l = Where(band, l, infinity);
        r = Where(band, r, -infinity);
        if constexpr (kDiscA) disc(rise, ax, l, r);
        if constexpr (kDiscB) disc(_mm_sub_pd(centre, by), bx, l, r);
        set = _mm_cmple_pd(l, r);
      }
      const __m128d fromCentre = _mm_min_pd(_mm_max_pd(_mm_sub_pd(l, half), fromLow), fromHigh);
      const __m128d toCentre = _mm_min_pd(_mm_max_pd(_mm_sub_pd(r, half), toLow), toHigh);
      // ceil and floor: truncated, then one up or down where that moved the
      // number the other way. A mask of all ones is -1.
      const __m128i fromCut = _mm_cvttpd_epi32(fromCentre), toCut = _mm_cvttpd_epi32(toCentre);
      const __m128d up = _mm_cmplt_pd(_mm_cvtepi32_pd(fromCut), fromCentre);
      const __m128d down = _mm_cmpgt_pd(_mm_cvtepi32_pd(toCut), toCentre);
      const __m128i x0 =
          _mm_sub_epi32(fromCut, _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
      const __m128i x1 =
          _mm_add_epi32(toCut, _mm_shuffle_epi32(_mm_castpd_si128(down), _MM_SHUFFLE(3, 3, 2, 0)));
      alignas(16) std::int32_t ends[4];  // x0 and x1 of row y, then of row y + 1
      _mm_store_si128(reinterpret_cast<__m128i*>(ends), _mm_unpacklo_epi32(x0, x1));
      const int rows = _mm_movemask_pd(set);
      if (rows & 1) runs.Pixels(y, ends[0], ends[1]);
      if (rows & 2) runs.Pixels(y + 1, ends[2], ends[3]);
      centre = _mm_add_pd(centre, Both(2));
    }
    return y;
  }
#endif

  QPointF a_, b_;
  double radius_;
  bool endDisc_;
  Band band_;
};

}  // namespace

// A wide pen with round ends and joins covers every point within half its
// width of the line, and a dashed one every point within half its width of a
// dash: the union of each segment (or dash) with round ends. Set row by row
// from that shape, at a fraction of the cost of the painter's stroke, which
// builds and fills an outline (a long trace of short segments is a round
// join per point) whose arcs are flattened to lines: the two differ only in
// pixels whose centre lies a hair from the edge.
bool QtCanvas::WidePolylineOnRaster(QImage& image, std::span<const TPointF> points, double width) {
  std::vector<double> pattern;
  double period = 0;
  const bool dashed = !FPen.DashLengths.empty() && !AllAtOnePoint(points);
  if (dashed && (!DashPattern(FPen.DashLengths, kShortestDashOfWidth * width, pattern, period) ||
                 !(period >= 1))) {
    return false;  // dashes finer than a pixel: the painter's business
  }
  const QRect box = Extent() & image.rect();
  if (box.isEmpty()) return true;
  const double radius = width / 2;
  const double firstRow = box.top(), lastRow = box.bottom();
  RowRuns runs(image, box, PenPixel());
  const QRectF nearBox = QRectF(box).adjusted(-radius - 1, -radius - 1, radius + 1, radius + 1);
  const double nearLeft = nearBox.left(), nearRight = nearBox.right();
  const double nearTop = nearBox.top(), nearBottom = nearBox.bottom();
  const auto inNearBox = [&](QPointF p) {
    return p.x() >= nearLeft && p.x() <= nearRight && p.y() >= nearTop && p.y() <= nearBottom;
  };
  // Kept from polyline to polyline of a thread: a trace is often drawn as
  // many.
  static thread_local const std::unique_ptr<Bands> kept = std::make_unique<Bands>();
  Bands& bands = *kept;
  bands.For(radius);
  // The ends by reference: a pair of coordinates handed by value is put
  // together through memory, and read back whole before it is stored.
  const auto segment = [&](const QPointF& a, const QPointF& b, bool endDisc) {
    if (!(std::isfinite(a.x() + a.y() + b.x() + b.y()))) return;  // nothing a pen can draw
    // Only the rows where the part of the segment near the box's columns
    // lies: a pixel within the radius of the segment is within it of that
    // part. A narrow strip (a pan) crossed by long lines costs what it shows.
    if (std::max(a.y(), b.y()) < nearTop || std::min(a.y(), b.y()) > nearBottom ||
        std::max(a.x(), b.x()) < nearLeft || std::min(a.x(), b.x()) > nearRight) {
      return;  // most segments of a long line miss a band's rows by far
    }
    QLineF near(a, b);
    if (!(inNearBox(a) && inNearBox(b)) && !ClipSegment(near, nearBox)) return;
    const Capsule capsule(a, b, radius, endDisc, bands.Of(b.x() - a.x(), b.y() - a.y()));
    const double rowsFrom = std::max(capsule.Top(), std::min(near.y1(), near.y2()) - radius);
    const double rowsTo = std::min(capsule.Bottom(), std::max(near.y1(), near.y2()) + radius);
    const int y0 = static_cast<int>(CeilOf(std::clamp(rowsFrom - 0.5, firstRow, lastRow + 1)));
    const int y1 = static_cast<int>(FloorOf(std::clamp(rowsTo - 0.5, firstRow - 1, lastRow)));
    if (y0 <= y1) capsule.SetRows(y0, y1, runs);
  };
  if (dashed) {
    const double reach = radius + 2;
    WalkDashes(points, pattern, period, QRectF(image.rect()).adjusted(-reach, -reach, reach, reach),
               [&](QPointF a, QPointF b) { segment(a, b, true); });
  } else {
    QPointF from = ToQPointF(points[0]);
    if (points.size() == 1) segment(from, from, true);
    for (std::size_t k = 1; k < points.size(); ++k) {
      const QPointF to = ToQPointF(points[k]);
      // A joint's disc is set once, by the segment that starts there, unless
      // that segment draws nothing at all.
      bool endDisc = k + 1 == points.size();
      if (!endDisc) {
        const QPointF next = ToQPointF(points[k + 1]);
        endDisc = !std::isfinite(next.x() + next.y());
      }
      segment(from, to, endDisc);
      from = to;
    }
  }
  if (runs.Any()) Touched(runs.Touched());
  return true;
}

void QtCanvas::FillManyEdgesOnRaster(QImage& image, std::span<const std::vector<TPointF>> rings,
                                     TFillRule rule) {
  const QRect area = Extent() & image.rect();
  if (area.isEmpty()) return;
  struct Edge {
    double x0, y0, slope;  // x at y0, and its change per unit of y
    int first, last;       // the rows (of area) whose centres it crosses
    int winding;
  };
  std::vector<Edge> edges;
  std::vector<std::vector<std::size_t>> starting(static_cast<std::size_t>(area.height()));
  for (const std::vector<TPointF>& ring : rings) {
    if (ring.size() < 2) continue;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const TPointF& p = ring[i];
      const TPointF& q = ring[(i + 1) % ring.size()];
      if (!(p.Y != q.Y) || !std::isfinite(p.X) || !std::isfinite(q.X)) continue;
      const bool down = q.Y > p.Y;
      const TPointF& top = down ? p : q;
      const TPointF& bottom = down ? q : p;
      // Rows whose centre y + 0.5 lies in [top, bottom).
      const double firstRow = std::max(std::ceil(top.Y - 0.5), static_cast<double>(area.top()));
      const double lastRow =
          std::min(std::ceil(bottom.Y - 0.5) - 1, static_cast<double>(area.bottom()));
      if (!(firstRow <= lastRow)) continue;
      const int first = static_cast<int>(firstRow) - area.top();
      starting[static_cast<std::size_t>(first)].push_back(edges.size());
      edges.push_back({top.X, top.Y, (bottom.X - top.X) / (bottom.Y - top.Y), first,
                       static_cast<int>(lastRow) - area.top(), down ? 1 : -1});
    }
  }
  if (edges.empty()) return;
  // Per row: each crossing counts at the first pixel whose centre lies right
  // of it; a running sum along the row tells which pixels are inside.
  const int width = area.width();
  std::vector<int> counts(static_cast<std::size_t>(width) + 1);
  std::vector<std::size_t> active;
  const QRgb pixel = PenPixel();
  int touchedTop = area.height(), touchedBottom = -1;
  for (int row = 0; row < area.height(); ++row) {
    for (std::size_t e : starting[static_cast<std::size_t>(row)]) active.push_back(e);
    if (active.empty()) continue;
    std::fill(counts.begin(), counts.end(), 0);
    const double y = area.top() + row + 0.5;
    std::size_t kept = 0;
    for (std::size_t e : active) {
      const Edge& edge = edges[e];
      if (edge.last < row) continue;
      active[kept++] = e;
      const double x = edge.x0 + (y - edge.y0) * edge.slope - area.left();
      const double column = std::clamp(std::ceil(x - 0.5), 0.0, static_cast<double>(width));
      int& count = counts[static_cast<std::size_t>(column)];
      count = rule == TFillRule::EvenOdd ? count ^ 1 : count + edge.winding;
    }
    active.resize(kept);
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(area.top() + row)) + area.left();
    int sum = 0;
    bool any = false;
    for (int x = 0; x < width; ++x) {
      sum = rule == TFillRule::EvenOdd ? sum ^ counts[static_cast<std::size_t>(x)]
                                       : sum + counts[static_cast<std::size_t>(x)];
      if (sum != 0) line[x] = pixel, any = true;
    }
    if (any) touchedTop = std::min(touchedTop, row), touchedBottom = row;
  }
  if (touchedBottom >= touchedTop) {
    Touched(QRect(area.left(), area.top() + touchedTop, width, touchedBottom - touchedTop + 1));
  }
}

QRgb QtCanvas::PenPixel() {
  if (FPen.Color != FPixelColour) {
    FPixelColour = FPen.Color;
    FPixel = vcl_qt::ToQColor(FPixelColour).rgba();
  }
  return FPixel;
}
