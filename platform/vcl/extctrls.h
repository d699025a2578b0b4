// Pictures and the image control.
#pragma once

#include <functional>
#include <memory>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

// Holds one bitmap of its own. Assign copies the source's pixels; later
// drawing on the source does not reach the picture.
class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Copies a bitmap (nullptr empties the picture).
  void Assign(const TGraphic* source);
  // The picture's bitmap, created empty on first use.
  TBitmap* Bitmap();
  // The bitmap, or nullptr while the picture is empty.
  TGraphic* Graphic() const;
  int Width() const;
  int Height() const;

  // Called after every change of the picture or of drawing on its bitmap.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::unique_ptr<TBitmap> FBitmap;
};

// Shows its picture. By default at natural size from its top-left corner,
// clipped to the control (neither stretched nor centred). With Stretch on,
// the whole picture is scaled to the control's size, smoothly (each shown
// pixel the average of the picture's pixels it covers); with Proportional
// too, its aspect is kept and it is as large as the control allows. Center
// puts a picture smaller than the control in its middle. Canvas() draws into
// the picture's bitmap, creating one of the control's size if the picture is
// empty; every change repaints the control.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  TPicture* Picture() { return &FPicture; }
  TCanvas* Canvas();

  bool Stretch() const { return FStretch; }
  void SetStretch(bool stretch);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool proportional);
  bool Center() const { return FCenter; }
  void SetCenter(bool center);

 private:
  void PictureChanged();
  TPicture FPicture;
  bool FStretch = false;
  bool FProportional = false;
  bool FCenter = false;
};

// Raises OnTimer on the main thread every Interval milliseconds while it is
// Enabled (the default) and has a handler. Setting Interval or Enabled
// starts the count again. An exception that escapes OnTimer goes to
// Application->HandleException.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  int Interval() const { return FInterval; }
  void SetInterval(int milliseconds);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

  struct Impl;

 private:
  void Restart();
  int FInterval = 1000;
  bool FEnabled = true;
  std::unique_ptr<Impl> FImpl;
};
