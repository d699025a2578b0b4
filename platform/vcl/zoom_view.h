// A control that shows a picture drawn at the control's own resolution, and
// zooms and pans it as document and image viewers do.
//
// The picture: what the owner draws into the control's whole area (Width x
// Height) at zoom 1. At zoom Z it is Z times as large, and the control shows
// a part of it through its viewport (the area less the scroll bars, which
// show only while the picture is larger than the control). The control never
// scales pixels: for every area it shows it asks its owner (OnDrawArea) to
// draw the picture at the zoom onto a white canvas of that area's size, with
//   canvas point = Zoom * picture point + (OffsetX, OffsetY).
//
// What it answers by itself, while it has the focus or the pointer:
// - the wheel scrolls (up and down; Shift or a sideways wheel: left and
//   right); Ctrl+wheel zooms about the pointer, and so does a touchpad pinch;
// - dragging with the left button pans; the scroll bars scroll;
// - the arrow keys pan by ArrowStep pixels.
// ZoomIn, ZoomOut, ShowWhole and SetZoom are for the owner's commands (its
// menu items and their shortcuts).
//
// Drawing is done when the control is next painted (or by Render): a zoom,
// a resize or Changed draws the whole viewport; a pan moves what is shown
// and draws only the strips that come into view. The control holds at most
// two viewport-sized images: what it shows, and the strips being drawn.
//
// An area (but a narrow strip) is drawn as two bands of rows at once, the
// lower on a thread of its own: OnDrawArea is called once per band, on
// either thread, with a canvas of the whole area that keeps only the band's
// rows (TViewArea's KeptTop and KeptBottom), so every pixel is the one a
// single drawing of the area sets. OnDrawArea must therefore only read what
// the main thread leaves alone while it draws. The bands meet at the middle
// row when an area is first drawn; when the same area is drawn again, where
// the processor time of the drawings before was shared evenly.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <optional>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

// Where the picture lands on a canvas that OnDrawArea draws.
struct TViewArea {
  int Width = 0;  // the canvas's size, pixels
  int Height = 0;
  int PictureWidth = 0;  // the picture's size at zoom 1: the control's
  int PictureHeight = 0;
  double Zoom = 1;
  double OffsetX = 0;
  double OffsetY = 0;
  // The canvas keeps only its rows KeptTop to KeptBottom - 1: another band
  // of it is drawn at the same time by another canvas. Drawing may leave
  // out what cannot reach those rows. All rows by default.
  int KeptTop = 0;
  int KeptBottom = INT_MAX;
};

class TZoomView : public TControl {
 public:
  explicit TZoomView(TComponent* owner);
  ~TZoomView() override;

  // Draws the picture onto the canvas as the area says. The canvas is white
  // and clips to its size and to the area's kept rows. What escapes goes to
  // Application->HandleException when the control paints, and to the caller
  // of Render (from the upper band when both raise).
  std::function<void(TComponent* Sender, TCanvas* Canvas, const TViewArea& Area)> OnDrawArea;
  // The zoom or the place shown changed (the owner may show them).
  TNotifyEvent OnViewChange;

  double Zoom() const { return FZoom; }
  // The largest and smallest zoom (default 1000 and 0.25).
  double MaxZoom() const { return FMaxZoom; }
  void SetMaxZoom(double zoom);
  static constexpr double kMinZoom = 0.25;
  // One step of ZoomIn and ZoomOut, and of a Ctrl+wheel notch.
  static constexpr double kZoomStep = 1.25;
  // Pixels one arrow key pans.
  static constexpr int kArrowStep = 48;

  // Zooms about the viewport's centre; SetZoom keeps the picture point under
  // the viewport point (AtX, AtY) where it is (the centre when negative).
  void ZoomIn();
  void ZoomOut();
  void SetZoom(double zoom, int atX = -1, int atY = -1);
  // Zoom 1, the whole picture, exactly as it is first shown.
  void ShowWhole();
  // Moves the part shown by whole pixels (positive: towards the picture's
  // right and bottom), within the picture.
  void ScrollBy(int dx, int dy);
  // The viewport's top-left in the zoomed picture.
  int ScrollX() const { return FScrollX; }
  int ScrollY() const { return FScrollY; }

  // The picture changed: everything shown is drawn again.
  void Changed();
  // Brings what is shown up to date now, as painting would.
  void Render();
  // What the viewport shows (after Render), viewport-sized.
  const TBitmap* Shown() const { return FShown.get(); }

  void SetBounds(int left, int top, int width, int height) override;

  struct ViewImpl;

 private:
  friend struct ViewImpl;
  void Clamp();
  void ViewChanged();
  void DrawArea(TBitmap& target, int x, int y, int width, int height);
  int ViewportWidth() const;
  int ViewportHeight() const;
  // The picture's left and top in the viewport.
  int OriginX() const;
  int OriginY() const;
  void UpdateScrollBars();

  double FZoom = 1;
  double FMaxZoom = 1000;
  int FScrollX = 0;
  int FScrollY = 0;
  bool FWhole = true;  // the next paint draws everything
  int FMovedX = 0;     // pans since the last paint
  int FMovedY = 0;
  // Where the area last drawn in bands is split when it is drawn again:
  // the upper band's share of its rows, from how long each band took then
  // (last: where it was split, and the upper band's share of the time).
  struct TBandSplit {
    struct Area {
      int width = 0, height = 0;
      double zoom = 0, offsetX = 0, offsetY = 0;
      bool operator==(const Area&) const = default;
    } drawn;
    double upper = 0.5;
    // Rows 0 to 1 from the top, and the share of a drawing's time that the
    // rows above a split took.
    struct Sample {
      double split, share;
    };
    std::optional<Sample> last;
  } FSplit;
  static double NextSplit(const TBandSplit::Sample& last,
                          const std::optional<TBandSplit::Sample>& before);
  std::unique_ptr<TBitmap> FShown;
  std::unique_ptr<TBitmap> FStrip;
  ViewImpl* FView;  // the control's widget
};
