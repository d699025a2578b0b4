// Colours, pens, fonts, brushes, canvases and bitmaps.
//
// Drawing behaves like the system the tool was designed for: aliased 1-pixel
// lines, LineTo leaves out its end pixel, psDot for 1-pixel pens, TextOut over
// an opaque background of the brush in the font colour. TextOut and
// TextWidth take UTF-8 text. A font Size is in
// points at the canvas's resolution (96 per inch for bitmaps, the printer's
// for the printer).
//
// Fine drawing (PolylineF, PolygonF, TextOutF) is the other way, for
// drawings that are scaled onto the canvas (standard HP-GL): coordinates,
// widths and dash lengths are fractional canvas units, and text is placed
// and turned as a plotter writes labels, in a monospaced
// face (DejaVu Sans Mono) so that columns of characters stay aligned, or in a
// face the drawing chose (TTextLayout). On a
// bitmap nothing is smoothed (a plot keeps a handful of colours, and lines
// up to a pixel and a half wide are one pixel wide); a vector picture's edges
// are smoothed by its viewer. Lines,
// areas and text all take the pen's Color; lines its FineWidth and
// DashLengths. Fine drawing reads no other state and changes none (not
// PenPos, the brush or the font), so whole-unit drawing is the same whether
// or not fine drawing happened on the canvas before.
//
// The drawing operations are virtual so that a test can record what a caller
// draws (a recording canvas); the class layer's own canvases draw with Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/vcl/sysutils.h"

using TColor = std::int32_t;  // 0x00BBGGRR
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
// System colours, resolved when drawn.
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle { bsSolid, bsClear };
enum TFontCharset { DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128 };

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TPen {
 public:
  int Width = 1;
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  // Fine drawing only. Width in canvas units; 0 or less: the thinnest line
  // (one pixel on a raster, a hairline in a vector picture). A raster draws
  // every line at least one pixel wide.
  double FineWidth = 0;
  // Fine drawing only: on, off, on, off, ... in canvas units, continued
  // along each polyline; empty: solid.
  std::vector<double> DashLengths;
};

struct TPointF {
  double X = 0;
  double Y = 0;
  bool operator==(const TPointF&) const = default;
};

// Which parts of overlapping rings a filled area covers.
enum class TFillRule { EvenOdd, NonZero };

// How TextOutF places a label, in canvas units (y grows downward).
struct TTextLayout {
  // The height of a capital letter.
  double Height = 0;
  // The advance of every character; the glyphs are stretched to it. 0: the
  // font's own advance at that height.
  double CellWidth = 0;
  // The baseline's direction (need not be of unit length); (1, 0) runs right.
  double RunX = 1;
  double RunY = 0;
  // The tangent of the characters' slant from upright (positive leans forward).
  double Slant = 0;
  // Where the anchor lies on the box of the text: characters x CellWidth
  // along the run, Height above the baseline.
  enum THAlign { Left, Center, Right } HAlign = Left;
  enum TVAlign { Bottom, Middle, Top } VAlign = Bottom;
  // The face. Plotter: the monospaced face above. Sans and Serif: Liberation
  // Sans and Serif when proportional, else DejaVu Sans Mono and Liberation
  // Mono (metric twins of Arial, Times New Roman and Courier).
  enum TFamily { Plotter, Sans, Serif } Family = Plotter;
  // Each character advances by its own width, not by CellWidth. The face is
  // set at an em of Height / 0.7 (its capitals nominally 0.7 em high) and
  // widened by CellWidth / (0.75 em); the box is as wide as the advances.
  bool Proportional = false;
  bool Italic = false;
  bool Bold = false;
};

// Parallel lines that fill an area (fine drawing): Spacing apart, at
// AngleDegrees from the x axis (turning toward y, which grows downward),
// one of them through Anchor.
struct THatchF {
  double Spacing = 0;
  double AngleDegrees = 0;
  TPointF Anchor;
};

class TFont {
 public:
  AnsiString Name;  // UTF-8
  TColor Color = clWindowText;
  int Size = 8;  // points
  TFontCharset Charset = DEFAULT_CHARSET;
  // The height in pixels at 96 per inch; negative: the character height
  // without internal leading, as Size gives it.
  int Height() const { return -(Size * 96 + 36) / 72; }
  void SetHeight(int height) {
    const int pixels = height < 0 ? -height : height;
    Size = (pixels * 72 + 48) / 96;
  }
};

class TBrush {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TGraphic;

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* Pen() { return &FPen; }
  TFont* Font() { return &FFont; }
  TBrush* Brush() { return &FBrush; }
  TPoint PenPos;

  virtual void MoveTo(int x, int y);
  virtual void LineTo(int x, int y);
  virtual void TextOut(int x, int y, const AnsiString& text);
  virtual int TextWidth(const AnsiString& text);
  virtual void FillRect(const TRect& rect);
  virtual void Draw(int x, int y, TGraphic* graphic);
  // The whole graphic scaled into the rectangle: smoothly when it shrinks,
  // each pixel a sharp square when it grows.
  virtual void StretchDraw(const TRect& rect, TGraphic* graphic);

  // Fine drawing (see the top of this file). A polyline of one point, or
  // of points all in one place, is a dot as wide as the pen.
  virtual void PolylineF(std::span<const TPointF> points);
  // Fills the rings (each closed), without an edge.
  virtual void PolygonF(std::span<const std::vector<TPointF>> rings, TFillRule rule);
  // One line of UTF-8 text, without a background; control characters are
  // blanks.
  virtual void TextOutF(TPointF at, const AnsiString& text, const TTextLayout& layout);
  // Whether HatchF draws: a vector picture keeps a hatched area in a form
  // whose size does not grow with its lines; a raster has none, and its
  // caller draws the lines one by one with PolylineF.
  virtual bool DrawsHatching() const { return false; }
  // Covers the rings (each closed, inside by the rule) with the lines of
  // `hatch` in the pen's Color and FineWidth, cut at the rings' edges. False,
  // drawing nothing, where DrawsHatching is false or the pen is dashed.
  virtual bool HatchF(std::span<const std::vector<TPointF>> rings, TFillRule rule,
                      const THatchF& hatch);

 protected:
  TPen FPen;
  TFont FFont;
  TBrush FBrush;
};

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// A device-independent bitmap, white when created or enlarged.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int width);
  void SetHeight(int height);
  TCanvas* Canvas();
  // The pixel at (x, y) as 0x00BBGGRR.
  TColor Pixel(int x, int y) const;
  void Assign(const TBitmap* source);
  bool SaveToPngFile(const AnsiString& nativePath) const;
  // Appends the picture as PNG file bytes: indexed colour when it has at most
  // 256 colours (the same pixels, a fraction of the work), RGB otherwise.
  // False, appending nothing, for an empty bitmap. May run on any thread
  // while no other thread changes this bitmap.
  bool SaveToPngBytes(std::string& bytes) const;

  struct Impl;
  Impl* GetImpl() const { return FImpl.get(); }

 private:
  std::unique_ptr<Impl> FImpl;
};
