// Wide pens on bitmaps set exactly the pixels of the row rule: on each row,
// the pixels whose centres lie in the hull of the runs of a segment's band
// and of the discs at its ends, as worked out one row and one segment at a
// time. The canvas works rows out two at a time, looks a step's band up once
// it has worked it out, and leaves out the disc a joint shares: none of that
// may move a pixel, also where a pixel's centre lies on an edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

namespace {

constexpr int kWidth = 96, kHeight = 80;

// The row rule for one segment with both its discs: the run of the row whose
// centres are at `centre`, from `left` to `right`; false when it is empty.
bool RowRun(TPointF a, TPointF b, double radius, double centre, double& left, double& right) {
  const double inf = std::numeric_limits<double>::infinity();
  left = inf;
  right = -inf;
  const double rise = centre - a.Y;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double length = std::hypot(dx, dy);
  if (length > 0) {
    const double ux = dx / length, uy = dy / length;
    double riseFrom = -inf, riseTo = inf;
    double from = -inf, to = inf;
    if (ux != 0) {
      const double slope = -uy / ux, end = length / ux;
      from = std::max(from, std::min(0.0, end) + slope * rise);
      to = std::min(to, std::max(0.0, end) + slope * rise);
    } else {
      riseFrom = std::min(0.0, length / uy);
      riseTo = std::max(0.0, length / uy);
    }
    if (uy != 0) {
      const double slope = ux / uy, low = -radius / uy, high = radius / uy;
      from = std::max(from, std::min(low, high) + slope * rise);
      to = std::min(to, std::max(low, high) + slope * rise);
    } else {
      riseFrom = std::max(riseFrom, -radius);
      riseTo = std::min(riseTo, radius);
    }
    if (rise >= riseFrom && rise <= riseTo && from <= to) {
      left = a.X + from;
      right = a.X + to;
    }
  }
  for (const TPointF& c : {a, b}) {
    const double r = centre - c.Y;
    if (!(std::abs(r) <= radius)) continue;
    const double reach = std::sqrt(radius * radius - r * r);
    left = std::min(left, c.X - reach);
    right = std::max(right, c.X + reach);
  }
  return left <= right;
}

// The pixels the rule sets for the polyline, row by row as '#' and '.'.
std::vector<std::string> Expected(const std::vector<TPointF>& line, double width) {
  std::vector<std::string> rows(kHeight, std::string(kWidth, '.'));
  const auto segment = [&](TPointF a, TPointF b) {
    for (int y = 0; y < kHeight; ++y) {
      double left = 0, right = 0;
      if (!RowRun(a, b, width / 2, y + 0.5, left, right)) continue;
      for (int x = 0; x < kWidth; ++x) {
        if (x + 0.5 >= left && x + 0.5 <= right) rows[y][x] = '#';
      }
    }
  };
  if (line.size() == 1) segment(line[0], line[0]);
  for (std::size_t k = 1; k < line.size(); ++k) segment(line[k - 1], line[k]);
  return rows;
}

std::vector<std::string> Drawn(const std::vector<TPointF>& line, double width) {
  TBitmap bitmap;
  bitmap.SetWidth(kWidth);
  bitmap.SetHeight(kHeight);
  bitmap.Canvas()->Pen()->Color = clBlack;
  bitmap.Canvas()->Pen()->FineWidth = width;
  bitmap.Canvas()->PolylineF(line);
  std::vector<std::string> rows(kHeight, std::string(kWidth, '.'));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (bitmap.Pixel(x, y) == clBlack) rows[y][x] = '#';
  return rows;
}

// A trace of samples on a grid of `unit` pixels from (left, top): steps of
// up to `step` units either way, as an oscilloscope plots.
std::vector<TPointF> Trace(double left, double top, double unit, int step, int count,
                           std::uint32_t seed) {
  std::vector<TPointF> line;
  int level = 0;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    level += static_cast<int>((seed >> 16) % (2 * step + 1)) - step;
    line.push_back({left + i * unit, top + level * unit});
  }
  return line;
}

struct Case {
  const char* what;
  std::vector<TPointF> line;
};

TEST(WideLineRows, EveryPixelIsTheRowRules) {
  const std::vector<Case> cases = {
      {"a trace on a grid of 1.6 pixels", Trace(2, 40, 1.6, 9, 55, 1)},
      {"a trace on a grid of 3.2 pixels", Trace(0.3, 40, 3.2, 5, 30, 2)},
      {"a trace on whole pixels", Trace(1, 40, 1, 12, 90, 3)},
      {"a trace on pixel centres", Trace(0.5, 40.5, 2, 6, 45, 4)},
      {"a trace on half pixels", Trace(0.25, 39.75, 0.5, 20, 180, 5)},
      {"steep and shallow, all eight ways",
       {{48, 40},
        {50, 10},
        {48, 40},
        {78, 38},
        {48, 40},
        {46, 70},
        {48, 40},
        {18, 42},
        {48, 40},
        {60, 8},
        {48, 40},
        {90, 60},
        {48, 40},
        {5, 75}}},
      {"along and across the rows", {{10, 10.5}, {80, 10.5}, {80, 70}, {10.25, 70}, {10.25, 10}}},
      {"a hair off along and across the rows",
       {{10, 20}, {80, 20 + 1e-9}, {80 + 1e-9, 70}, {10, 70 - 1e-12}}},
      {"ends on pixel corners and centres",
       {{10, 10}, {20, 30}, {30.5, 40.5}, {41, 50}, {60.5, 60}}},
      {"points repeated and a segment of no length",
       {{20, 20}, {20, 20}, {40, 30}, {40, 30}, {40, 30}, {60, 25}}},
      {"one point", {{47.3, 38.6}}},
      {"crossing the edges of the bitmap",
       {{-20, 30}, {40, -15}, {120, 50}, {60, 100}, {-5.5, 79.5}}},
      {"short segments turning every way",
       {{40, 40}, {41, 41.5}, {40.2, 43}, {38.5, 42.1}, {39, 40.3}, {41.7, 39.9}, {43, 42}}},
  };
  for (const double width : {1.6, 2.15, 3.0, 4.3, 5.0, 7.25, 12.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width));
      const std::vector<std::string> expected = Expected(c.line, width),
                                     drawn = Drawn(c.line, width);
      for (int y = 0; y < kHeight; ++y) ASSERT_EQ(drawn[y], expected[y]) << "row " << y;
    }
  }
}

}  // namespace
