// A sink that draws nothing and writes down every operation as a short text,
// so that a test states what a command sends as a table of strings:
//   "color 0,0,255"  "width 0.35"  "dash solid|dotted|2,1.5"
//   "M 10,20"  "L 10,20"  "dot 10,20"  "fill evenodd 0,0 10,0 10,10 | ..."
//   "text 10,20 'ABC' h=5 w=0 run=1,0 slant=0 left bottom"  "page"
//   "hatch ..." (with wholeHatches, below)
// A text in any face but the plotter's own ends in its face, e.g.
//   "... left bottom face=serif,proportional,italic,bold".
// Numbers are written with up to three decimals, trailing zeros dropped.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hpgl/sink.h"

namespace hpgl {

class RecordingSink : public Sink {
 public:
  std::vector<std::string> ops;
  // What Resolution() answers: hatch lines this close or closer are filled.
  double resolution = 0;

  double Resolution() const override { return resolution; }
  // Whether hatches are taken whole: then a hatch further apart than the
  // resolution is written down as
  //   "hatch evenodd 0,0 10,0 10,10 spacing=2 angle=45 anchor=0,0"
  // and otherwise drawn as lines, as every sink draws it.
  bool wholeHatches = false;
  bool DrawsHatchesWhole() const override { return wholeHatches; }
  void HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                    const Hatch& hatch) override {
    if (!wholeHatches || hatch.spacing <= resolution) {
      Sink::HatchPolygon(rings, rule, hatch);
      return;
    }
    std::string text = rule == FillRule::kEvenOdd ? "hatch evenodd" : "hatch nonzero";
    for (std::size_t r = 0; r < rings.size(); ++r) {
      if (r) text += " |";
      for (const Point& p : rings[r]) text += " " + At(p);
    }
    ops.push_back(text + " spacing=" + Number(hatch.spacing) +
                  " angle=" + Number(hatch.angleDegrees) + " anchor=" + At(hatch.anchor));
  }

  static std::string Number(double v) {
    if (std::fabs(v) < 0.0005) v = 0;  // no "-0"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  static std::string At(Point p) { return Number(p.x) + "," + Number(p.y); }

  void SetPenColor(Color c) override {
    ops.push_back("color " + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                  std::to_string(c.b));
  }
  void SetPenWidth(double width) override { ops.push_back("width " + Number(width)); }
  void SetDash(const Dash& dash) override {
    std::string text = "dash ";
    if (dash.kind == Dash::kSolid) {
      text += "solid";
    } else if (dash.kind == Dash::kDotted) {
      text += "dotted";
    } else {
      for (std::size_t i = 0; i < dash.lengths.size(); ++i)
        text += (i ? "," : "") + Number(dash.lengths[i]);
    }
    ops.push_back(text);
  }
  void MoveTo(Point to) override { ops.push_back("M " + At(to)); }
  void LineTo(Point to) override { ops.push_back("L " + At(to)); }
  void Dot(Point at) override { ops.push_back("dot " + At(at)); }
  void FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) override {
    std::string text = rule == FillRule::kEvenOdd ? "fill evenodd" : "fill nonzero";
    for (std::size_t r = 0; r < rings.size(); ++r) {
      if (r) text += " |";
      for (const Point& p : rings[r]) text += " " + At(p);
    }
    ops.push_back(text);
  }
  void Text(Point at, const std::string& utf8, const TextStyle& s) override {
    static const char* const kH[] = {"left", "center", "right"};
    static const char* const kV[] = {"bottom", "middle", "top"};
    ops.push_back("text " + At(at) + " '" + utf8 + "' h=" + Number(s.height) +
                  " w=" + Number(s.cellWidth) + " run=" + Number(s.runX) + "," + Number(s.runY) +
                  " slant=" + Number(s.slant) + " " + kH[static_cast<int>(s.hAlign)] + " " +
                  kV[static_cast<int>(s.vAlign)] + Face(s.face));
  }
  static std::string Face(const TextFace& f) {
    if (f == TextFace{}) return "";
    static const char* const kFamilies[] = {"plotter", "sans", "serif"};
    std::string text = std::string(" face=") + kFamilies[f.family];
    if (f.proportional) text += ",proportional";
    if (f.italic) text += ",italic";
    if (f.bold) text += ",bold";
    return text;
  }
  void EndPage() override { ops.push_back("page"); }

  // All operations, one per line; "" when nothing was sent.
  std::string Joined(const char* separator = "\n") const {
    std::string all;
    for (std::size_t i = 0; i < ops.size(); ++i) all += (i ? separator : "") + ops[i];
    return all;
  }
};

}  // namespace hpgl
