/*
 * Grows two bounding boxes from the drawing calls, one for the whole plot and one for the current
 * page. Every shape is reduced to points given to Add, which extends both boxes. Lines start at
 * the pen position the previous call left. EndPage stores the page's box and starts an empty one,
 * while the whole box carries on.
 */
#include "hpgl/bounds_sink.h"

#include <algorithm>
#include <cmath>

namespace hpgl {

namespace {

void Extend(std::optional<Bounds>& b, Point p) {
  if (!b) {
    b = Bounds{p.x, p.y, p.x, p.y};
    return;
  }
  b->x1 = std::min(b->x1, p.x);
  b->y1 = std::min(b->y1, p.y);
  b->x2 = std::max(b->x2, p.x);
  b->y2 = std::max(b->y2, p.y);
}

// Characters in UTF-8: every byte that does not continue a sequence.
std::size_t CountCharacters(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::vector<std::optional<Bounds>> BoundsSink::Pages() const {
  std::vector<std::optional<Bounds>> pages = ended_;
  // The page still open is listed only if it has a box; ended pages keep their place even when
  // empty.
  if (page_) pages.push_back(page_);
  return pages;
}

void BoundsSink::Add(Point p) {
  // One infinite coordinate would stretch both boxes for good, so the point is dropped whole.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  Extend(whole_, p);
  Extend(page_, p);
}

void BoundsSink::LineTo(Point to) {
  Add(pen_);
  Add(to);
  pen_ = to;
}

// As LineTo to each point: the points' own box first, then each box grown
// once, since a polyline is most of what a plot draws.
void BoundsSink::Polyline(std::span<const Point> points) {
  if (points.empty()) return;
  Add(pen_);
  double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    x1 = std::min(x1, p.x);
    y1 = std::min(y1, p.y);
    x2 = std::max(x2, p.x);
    y2 = std::max(y2, p.y);
  }
  // Without a finite point x1 is still above x2, and there is no box to add.
  if (x1 <= x2) {
    Add({x1, y1});
    Add({x2, y2});
  }
  pen_ = points.back();
}

void BoundsSink::Dot(Point at) {
  Add(at);
  pen_ = at;
}

void BoundsSink::FillPolygon(std::span<const std::vector<Point>> rings, FillRule) {
  for (const auto& ring : rings)
    for (const Point& p : ring) Add(p);
}

void BoundsSink::Text(Point at, const std::string& utf8, const TextStyle& s) {
  double rx = s.runX, ry = s.runY;
  const double length = std::hypot(rx, ry);
  if (length > 0) {
    rx /= length;
    ry /= length;
  } else {
    rx = 1;
    ry = 0;
  }
  const double ux = -ry, uy = rx;
  const double cell = s.cellWidth > 0 ? s.cellWidth : 0.6 * s.height;
  const double w = cell * static_cast<double>(CountCharacters(utf8)), h = s.height;
  // Alignment values 0, 1 and 2 shift the box by none, half or all of its size: w = 12 with value
  // 1 spans -6 to 6.
  const double left = -w * static_cast<int>(s.hAlign) / 2;
  const double bottom = -h * static_cast<int>(s.vAlign) / 2;
  for (const double u : {left, left + w})
    for (const double v : {bottom, bottom + h})
      Add({at.x + rx * u + ux * v + s.slant * v * rx, at.y + ry * u + uy * v + s.slant * v * ry});
}

void BoundsSink::EndPage() {
  ended_.push_back(page_);
  page_.reset();
}

}  // namespace hpgl
