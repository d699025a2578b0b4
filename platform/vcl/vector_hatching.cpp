#include "platform/vcl/vector_hatching.h"

#include <QLinearGradient>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace vcl_qt {

namespace {

std::string Number(double value) { return QByteArray::number(value, 'g', 10).toStdString(); }

std::string Hex(const QColor& color) { return color.name(QColor::HexRgb).toStdString(); }

// The direction of the lines, with right angles exact, so that lines along
// the edges of a rectangle fall where the edges are.
void Direction(double angleDegrees, double& c, double& s) {
  const double degrees = std::fmod(std::fmod(angleDegrees, 360.0) + 360.0, 360.0);
  const double a = degrees * std::numbers::pi / 180;
  c = std::cos(a);
  s = std::sin(a);
  if (degrees == 0) c = 1, s = 0;
  if (degrees == 90) c = 0, s = 1;
  if (degrees == 180) c = -1, s = 0;
  if (degrees == 270) c = 0, s = -1;
}

// A tile as wide as the spacing and as long, its line across the middle;
// the transform puts the tile's middle on the anchor's line.
std::string Pattern(const std::string& id, const SvgHatch& h) {
  const double spacing = h.Hatch.Spacing;
  const std::string s = Number(spacing), half = Number(spacing / 2);
  std::string out = "<pattern id=\"" + id +
                    "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" + s +
                    "\" height=\"" + s + "\" patternTransform=\"translate(" +
                    Number(h.Hatch.Anchor.X) + "," + Number(h.Hatch.Anchor.Y) + ") rotate(" +
                    Number(h.Hatch.AngleDegrees) + ") translate(0,-" + half + ")\">\n";
  out += "<line x1=\"" + Number(-spacing) + "\" y1=\"" + half + "\" x2=\"" + Number(2 * spacing) +
         "\" y2=\"" + half + "\" fill=\"none\" stroke=\"" + Hex(h.Color) +
         "\" stroke-linecap=\"butt\" ";
  // A hairline stays one pixel of the viewer's, as the generator writes it.
  out += h.Width > 0 ? "stroke-width=\"" + Number(h.Width) + "\""
                     : std::string("stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"");
  out += " />\n</pattern>\n";
  return out;
}

// The value of attribute `name` inside `element`, or empty.
std::string_view Attribute(std::string_view element, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + key.size();
  const std::size_t to = element.find('"', from);
  return to == std::string_view::npos ? std::string_view() : element.substr(from, to - from);
}

}  // namespace

QBrush SvgHatchPlaceholder(std::size_t index) {
  const std::size_t n = index + 1;
  const QColor number(static_cast<int>((n >> 16) & 0xFF), static_cast<int>((n >> 8) & 0xFF),
                      static_cast<int>(n & 0xFF));
  QLinearGradient gradient(0, 0, 1, 0);
  gradient.setColorAt(0, number);
  gradient.setColorAt(1, number);
  return QBrush(gradient);
}

std::string SvgWithHatchPatterns(const QByteArray& svg, const std::vector<SvgHatch>& hatches) {
  const std::string_view in(svg.constData(), static_cast<std::size_t>(svg.size()));
  std::string out;
  out.reserve(in.size());
  std::unordered_map<std::string, std::string> patternOf;   // gradient id -> pattern id
  std::unordered_map<std::string, std::string> patternIds;  // pattern (without id) -> id
  constexpr std::string_view kOpen = "<linearGradient ", kClose = "</linearGradient>";
  std::size_t pos = 0;
  // The generator writes all its gradients in the <defs> at the top.
  for (std::size_t at; (at = in.find(kOpen, pos)) != std::string_view::npos;) {
    const std::size_t end = in.find(kClose, at);
    if (end == std::string_view::npos) break;
    const std::string_view element = in.substr(at, end - at);
    out.append(in.substr(pos, at - pos));
    pos = end + kClose.size();
    const std::string_view id = Attribute(element, "id");
    const std::string_view stop = Attribute(element, "stop-color");
    std::size_t number = 0;
    if (stop.size() == 7 && stop[0] == '#') {
      number = std::strtoul(std::string(stop.substr(1)).c_str(), nullptr, 16);
    }
    if (id.empty() || number == 0 || number > hatches.size()) {
      out.append(element).append(kClose);  // not a placeholder: kept
      continue;
    }
    // Areas hatched alike (the lines of a fill type run through one origin)
    // share one pattern.
    const std::string tile = Pattern("", hatches[number - 1]);
    auto [same, added] = patternIds.try_emplace(tile, "hatch" + std::to_string(number));
    patternOf.emplace(std::string(id), same->second);
    if (added) out += Pattern(same->second, hatches[number - 1]);
  }
  // The fills that named a placeholder name its pattern.
  constexpr std::string_view kUrl = "url(#";
  for (std::size_t at; (at = in.find(kUrl, pos)) != std::string_view::npos;) {
    const std::size_t from = at + kUrl.size();
    const std::size_t to = in.find(')', from);
    if (to == std::string_view::npos) break;
    out.append(in.substr(pos, from - pos));
    const auto found = patternOf.find(std::string(in.substr(from, to - from)));
    out.append(found != patternOf.end() ? std::string_view(found->second)
                                        : in.substr(from, to - from));
    pos = to;
  }
  out.append(in.substr(pos));
  return out;
}

void StrokeClippedHatch(QPainter* painter, const QPainterPath& area, const QRectF& extent,
                        const THatchF& hatch, const QPen& pen) {
  const double reach = pen.widthF() / 2 + 1;
  const QRectF box = area.boundingRect() & extent.adjusted(-reach, -reach, reach, reach);
  if (box.isEmpty() || !(hatch.Spacing > 0)) return;
  double c = 1, s = 0;
  Direction(hatch.AngleDegrees, c, s);
  // The lines are drawn turned and moved onto the anchor, along u at
  // v = k * step: their ends are then short, repeating numbers, which the
  // PDF's compression takes down to little.
  const QPointF anchor(hatch.Anchor.X, hatch.Anchor.Y);
  const auto u = [&](QPointF p) { return (p.x() - anchor.x()) * c + (p.y() - anchor.y()) * s; };
  const auto v = [&](QPointF p) { return -(p.x() - anchor.x()) * s + (p.y() - anchor.y()) * c; };
  const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()};
  double uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
  for (const QPointF& p : corners) {
    uMin = std::min(uMin, u(p)), uMax = std::max(uMax, u(p));
    vMin = std::min(vMin, v(p)), vMax = std::max(vMax, v(p));
  }
  if (!std::isfinite(uMax - uMin) || !std::isfinite(vMax - vMin)) return;
  uMin = std::floor(uMin - reach);
  uMax = std::ceil(uMax + reach);
  const double count = (vMax - vMin) / hatch.Spacing;
  const double step = hatch.Spacing * std::max(1.0, std::ceil(count / kMaxClippedHatchLines));
  QPainterPath lines;
  for (double k = std::ceil(vMin / step); k * step <= vMax; k += 1) {
    lines.moveTo(uMin, k * step);
    lines.lineTo(uMax, k * step);
  }
  if (lines.isEmpty()) return;
  painter->save();
  painter->setClipPath(area);
  painter->translate(anchor);
  painter->rotate(hatch.AngleDegrees);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(lines);
  painter->restore();
}

}  // namespace vcl_qt
