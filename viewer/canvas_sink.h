// A sink that draws an HP-GL interpreter's operations onto a TCanvas, in the
// canvas's own units.
//
// The pen's colour, width and dash become the canvas pen's Color, Width and
// Style (a dotted dash is psDot; a pattern is psDash, the canvas's nearest);
// MoveTo and LineTo go to the canvas as they are, rounded to whole units;
// a text is written with TextOut, its top-left corner at the anchor, in the
// canvas's font at Size = the style's height, over the canvas's brush. The
// canvas keeps its pen position, so a line after a text starts at the
// text's right end. Fills, other anchors and turned text are not drawn on a
// canvas.
#pragma once

#include "hpgl/sink.h"
#include "platform/vcl/graphics.h"

class TCanvasSink : public hpgl::Sink {
 public:
  explicit TCanvasSink(TCanvas* canvas) : FCanvas(canvas) {}

  void SetPenColor(hpgl::Color color) override;
  void SetPenWidth(double width) override;
  void SetDash(const hpgl::Dash& dash) override;
  void MoveTo(hpgl::Point to) override;
  void LineTo(hpgl::Point to) override;
  void FillPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule rule) override;
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override;

 private:
  TCanvas* FCanvas;
};
