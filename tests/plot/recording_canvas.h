// A canvas that draws nothing and records every MoveTo, LineTo and TextOut
// with the pen and font in force at the time, so that a test can compare what
// a caller drew with what it should have drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/graphics.h"

struct DrawOp {
  enum Kind { Move, Line, Text };
  Kind What = Move;
  TPoint From;  // pen position before the call
  TPoint To;    // the call's point (a text's top-left corner)
  AnsiString Label;
  int PenWidth = 0;
  TColor PenColor = 0;
  TPenStyle PenStyle = psSolid;
  int FontSize = 0;

  // "M(500,300)", "L(500,300)-(0,0)", "T(30,300)'ABC'": compact enough for
  // tables of expected drawings.
  std::string Shape() const {
    auto point = [](TPoint p) {
      return "(" + std::to_string(p.X) + "," + std::to_string(p.Y) + ")";
    };
    switch (What) {
      case Move: return "M" + point(To);
      case Line: return "L" + point(From) + "-" + point(To);
      case Text: return "T" + point(To) + "'" + Label + "'";
    }
    return "?";
  }
};

class RecordingCanvas : public TCanvas {
 public:
  // Every byte of a text is this wide, so that the pen position after a
  // label can be predicted.
  static constexpr int ByteWidth = 7;

  std::vector<DrawOp> Ops;

  void MoveTo(int x, int y) override {
    Record(DrawOp::Move, {x, y}, {});
    PenPos = {x, y};
  }
  void LineTo(int x, int y) override {
    Record(DrawOp::Line, {x, y}, {});
    PenPos = {x, y};
  }
  void TextOut(int x, int y, const AnsiString& text) override {
    Record(DrawOp::Text, {x, y}, text);
    PenPos = {x + TextWidth(text), y};
  }
  int TextWidth(const AnsiString& text) override {
    return ByteWidth * static_cast<int>(text.size());
  }

  // All shapes, blank-separated; "" when nothing was drawn.
  std::string Shapes() const {
    std::string all;
    for (const DrawOp& op : Ops) {
      if (!all.empty()) all += ' ';
      all += op.Shape();
    }
    return all;
  }

 private:
  void Record(DrawOp::Kind kind, TPoint to, const AnsiString& text) {
    DrawOp op;
    op.What = kind;
    op.From = PenPos;
    op.To = to;
    op.Label = text;
    op.PenWidth = FPen.Width;
    op.PenColor = FPen.Color;
    op.PenStyle = FPen.Style;
    op.FontSize = FFont.Size;
    Ops.push_back(op);
  }
};
