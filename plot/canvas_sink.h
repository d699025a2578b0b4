// A sink that draws an HP-GL interpreter's operations onto a TCanvas, in the
// canvas's own units. It draws in one of two ways, chosen when it is made:
//
// TUnits::Whole (the instrument's seven-command dialect, whose mapping onto
// the canvas is fixed): the pen's colour, width and dash become the canvas
// pen's Color, Width and Style (a dotted dash is psDot; a pattern is psDash,
// the canvas's nearest); MoveTo and LineTo go to the canvas as they are,
// rounded to whole units; a text is written with TextOut, its top-left
// corner at the anchor, in the canvas's font at Size = the style's height,
// over the canvas's brush; its direction, slant and alignment are not used.
// The canvas keeps its pen position, so a line after a text starts at the
// text's right end. Fills are not drawn.
//
// TUnits::Fine (the standard dialect, scaled onto the canvas by a
// TransformSink): everything goes through the canvas's fine drawing
// (graphics.h) in fractional units: lines as PolylineF with the pen's
// FineWidth and DashLengths (a dotted dash is a dot and a gap of two pen
// widths each), fills as PolygonF with the rule asked for, texts as TextOutF
// with the style's height (a capital letter's), cell advance, direction,
// slant, anchor and face. A polyline is continued from the last point drawn, so
// a dash pattern runs on along it. The canvas's pen position, font and
// brush are left alone.
#pragma once

#include <vector>

#include "hpgl/sink.h"
#include "platform/vcl/graphics.h"

class TCanvasSink : public hpgl::Sink {
 public:
  enum class TUnits { Whole, Fine };

  explicit TCanvasSink(TCanvas* canvas, TUnits units = TUnits::Whole)
      : FCanvas(canvas), FUnits(units) {}
  ~TCanvasSink() override;

  void SetPenColor(hpgl::Color color) override;
  void SetPenWidth(double width) override;
  void SetDash(const hpgl::Dash& dash) override;
  void MoveTo(hpgl::Point to) override;
  void LineTo(hpgl::Point to) override;
  void Polyline(std::span<const hpgl::Point> points) override;
  void Dot(hpgl::Point at) override;
  void FillPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule) override;
  // Fine: one canvas unit (a bitmap's pixel, a printer's dot, a vector
  // page's plotter unit): hatch lines no further apart are filled.
  double Resolution() const override { return FUnits == TUnits::Fine ? 1 : 0; }
  // Fine, on a canvas that draws hatching (a vector picture): a hatch
  // further apart than Resolution goes to the canvas whole (HatchF), in a
  // form that does not grow with its lines; where the canvas declines (a
  // dashed pen), as lines.
  void HatchPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule,
                    const hpgl::Hatch& hatch) override;
  bool DrawsHatchesWhole() const override {
    return FUnits == TUnits::Fine && FCanvas->DrawsHatching();
  }
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override;
  void EndPage() override;

  // Fine: draws the polyline gathered so far (the sink gathers joined lines
  // so that a dash pattern runs on along them). Every other call that draws
  // does this first; the destructor and EndPage do it too.
  void Flush();

  // Fine: a later canvas for later operations (the next page's).
  void SetCanvas(TCanvas* canvas);

 private:
  TCanvas* FCanvas;
  TUnits FUnits;
  std::vector<TPointF> FPath;  // Fine: the polyline being gathered
};
