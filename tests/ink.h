// Where a picture is inked: the pixels darker than a threshold (smoothed
// edges count from half-dark on), their box and the direction they run in,
// for tests of drawings whose exact pixels are the rasteriser's business.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

struct InkPixel {
  int X = 0;
  int Y = 0;
};

struct Ink {
  std::vector<InkPixel> Pixels;
  int Left = 0, Top = 0, Right = -1, Bottom = -1;  // inclusive; empty: Right < Left

  bool Empty() const { return Pixels.empty(); }
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
  double CentreX() const {
    double sum = 0;
    for (const InkPixel& p : Pixels) sum += p.X;
    return Pixels.empty() ? 0 : sum / Pixels.size();
  }
  double CentreY() const {
    double sum = 0;
    for (const InkPixel& p : Pixels) sum += p.Y;
    return Pixels.empty() ? 0 : sum / Pixels.size();
  }
  // The angle of the inked pixels' long axis, in degrees from +x towards +y
  // (downward), in (-90, 90].
  double AxisDegrees() const {
    const double cx = CentreX(), cy = CentreY();
    double xx = 0, yy = 0, xy = 0;
    for (const InkPixel& p : Pixels) {
      xx += (p.X - cx) * (p.X - cx);
      yy += (p.Y - cy) * (p.Y - cy);
      xy += (p.X - cx) * (p.Y - cy);
    }
    double degrees = 0.5 * std::atan2(2 * xy, xx - yy) * 180 / M_PI;
    if (degrees <= -90) degrees += 180;
    return degrees;
  }
  // The columns from `from` to `to` that hold ink, as runs [first, last].
  std::vector<std::pair<int, int>> ColumnRuns() const {
    std::vector<bool> inked(static_cast<std::size_t>(std::max(Right + 1, 0)), false);
    for (const InkPixel& p : Pixels) inked[static_cast<std::size_t>(p.X)] = true;
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x <= Right; ++x) {
      if (!inked[static_cast<std::size_t>(x)]) continue;
      if (!runs.empty() && runs.back().second == x - 1) {
        runs.back().second = x;
      } else {
        runs.push_back({x, x});
      }
    }
    return runs;
  }
};

// `darkness(x, y)` is 0 for white and 255 for full ink.
inline Ink FindInk(int width, int height, const std::function<int(int, int)>& darkness,
                   int threshold = 128) {
  Ink ink;
  ink.Left = width;
  ink.Top = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (darkness(x, y) < threshold) continue;
      ink.Pixels.push_back({x, y});
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
    }
  }
  if (ink.Pixels.empty()) ink = Ink{};
  return ink;
}
