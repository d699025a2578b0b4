// A sink that draws nothing and measures what it is sent: the box around
// every line, dot, filled area and label, for the whole input and for each
// page, so that an output can fit the drawing before it draws it (run the
// interpreter into a BoundsSink and a CompactRecording at once, then replay
// the recording into the real sink; or run the interpreter twice).
//
// A label's box is estimated from its style: one cell (or 0.6 x the height
// when the cell width is 0) per character along the run, the height across
// it, placed by the alignment. Pen widths are not added.
#pragma once

#include <optional>
#include <vector>

#include "hpgl/sink.h"

namespace hpgl {

struct Bounds {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Bounds&) const = default;
  double Width() const { return x2 - x1; }
  double Height() const { return y2 - y1; }
};

class BoundsSink : public Sink {
 public:
  // Everything sent so far; nullopt while nothing was drawn.
  std::optional<Bounds> Whole() const { return whole_; }
  // One entry per page ended by EndPage, then the page in progress if it
  // holds anything.
  std::vector<std::optional<Bounds>> Pages() const;

  void SetPenColor(Color) override {}
  void SetPenWidth(double) override {}
  void SetDash(const Dash&) override {}
  void MoveTo(Point to) override { pen_ = to; }
  void LineTo(Point to) override;
  void Polyline(std::span<const Point> points) override;
  void Dot(Point at) override;
  void FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) override;
  void Text(Point at, const std::string& utf8, const TextStyle& style) override;
  void EndPage() override;

 private:
  void Add(Point p);

  Point pen_;
  std::optional<Bounds> whole_, page_;
  std::vector<std::optional<Bounds>> ended_;
};

}  // namespace hpgl
