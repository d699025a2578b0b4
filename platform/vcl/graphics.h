// Colours, pens, fonts, brushes, canvases and bitmaps.
//
// Drawing behaves like the system the tool was designed for: aliased 1-pixel
// lines, LineTo leaves out its end pixel, psDot for 1-pixel pens, TextOut over
// an opaque background of the brush in the font colour. TextOut and
// TextWidth take UTF-8 text. A font Size is in
// points at the canvas's resolution (96 per inch for bitmaps, the printer's
// for the printer).
//
// The drawing operations are virtual so that a test can record what a caller
// draws (a recording canvas); the class layer's own canvases draw with Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
