/*
 * Passes each drawing operation straight to the canvas it was given. The sink keeps nothing but
 * that pointer, so pen settings and position live in the canvas and the calls must arrive in
 * drawing order.
 */
#include "viewer/canvas_sink.h"

#include <cmath>

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Whole(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

void TCanvasSink::SetPenColor(hpgl::Color color) {
  // Red goes in the lowest byte: r 255, g 128, b 0 gives 0x0080FF.
  FCanvas->Pen()->Color = static_cast<TColor>(color.r | (color.g << 8) | (color.b << 16));
}

void TCanvasSink::SetPenWidth(double width) { FCanvas->Pen()->Width = Whole(width); }

void TCanvasSink::SetDash(const hpgl::Dash& dash) {
  switch (dash.kind) {
    case hpgl::Dash::kSolid: FCanvas->Pen()->Style = psSolid; break;
    case hpgl::Dash::kDotted: FCanvas->Pen()->Style = psDot; break;
    case hpgl::Dash::kPattern: FCanvas->Pen()->Style = psDash; break;
  }
}

void TCanvasSink::MoveTo(hpgl::Point to) { FCanvas->MoveTo(Whole(to.x), Whole(to.y)); }

void TCanvasSink::LineTo(hpgl::Point to) { FCanvas->LineTo(Whole(to.x), Whole(to.y)); }

void TCanvasSink::FillPolygon(std::span<const std::vector<hpgl::Point>>, hpgl::FillRule) {}

void TCanvasSink::Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) {
  FCanvas->Font()->Size = Whole(style.height);
  FCanvas->TextOut(Whole(at.x), Whole(at.y), utf8);
}
