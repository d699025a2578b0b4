// Where a drawing in plotter units (0.025 mm, y growing upward) lands on an
// output whose y grows downward: a bitmap, a printed page, an SVG or PDF
// page in millimetres.
//
// FitInto puts a box of the drawing (its extents, or the P1/P2 page) into
// an output box with the aspect kept: the drawing is scaled to the larger
// size that fits inside the output less a margin on every side, and centred.
// AtRealSize keeps the plotter's 0.025 mm per unit and puts the box's lower
// left corner at the output's lower left, the output being as large as the
// box. A TransformSink then hands everything on to the output's sink in the
// output's units: points, pen widths, dash lengths, text heights and cell
// widths are scaled; the direction of text is turned with the y axis, so
// it reads the same way on the output.
#pragma once

#include "hpgl/bounds_sink.h"
#include "hpgl/sink.h"

namespace hpgl {

inline constexpr double kMillimetresPerUnit = 0.025;

// output = (offsetX + scale * x, offsetY - scale * y)
struct Placement {
  double scale = 1;
  double offsetX = 0;
  double offsetY = 0;
  Point Map(Point p) const { return {offsetX + scale * p.x, offsetY - scale * p.y}; }
};

// `margin` is the share of the output's smaller side left free on each side
// (0.02: 2 %). A box without width or height (a single dot, a straight
// line) is fitted by its other side; a box without either keeps one unit per
// output unit, centred.
Placement FitInto(const Bounds& drawing, double outputWidth, double outputHeight, double margin);

// The box at 0.025 mm per unit in an output measured in millimetres; the
// output's size is the box's: Width() and Height() times kMillimetresPerUnit.
Placement AtRealSize(const Bounds& drawing);

class TransformSink : public Sink {
 public:
  TransformSink(Sink& output, const Placement& placement) : out_(output), at_(placement) {}

  void SetPenColor(Color color) override { out_.SetPenColor(color); }
  void SetPenWidth(double width) override { out_.SetPenWidth(width * at_.scale); }
  void SetDash(const Dash& dash) override;
  void MoveTo(Point to) override { out_.MoveTo(at_.Map(to)); }
  void LineTo(Point to) override { out_.LineTo(at_.Map(to)); }
  void Polyline(std::span<const Point> points) override;
  void Dot(Point at) override { out_.Dot(at_.Map(at)); }
  void FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) override;
  // Mapped and handed on whole where the output draws hatches itself; else
  // as lines computed in the drawing's units and mapped.
  void HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                    const Hatch& hatch) override;
  bool DrawsHatchesWhole() const override { return out_.DrawsHatchesWhole(); }
  void Text(Point at, const std::string& utf8, const TextStyle& style) override;
  void EndPage() override { out_.EndPage(); }
  // The output's resolution in the drawing's units: hatching is decided
  // here and its lines mapped as any line is.
  double Resolution() const override;

 private:
  Sink& out_;
  Placement at_;
  std::vector<Point> mapped_;  // reused for polylines
};

}  // namespace hpgl
