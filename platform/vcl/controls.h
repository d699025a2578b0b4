// Controls: the visible components of a window.
//
// A control has a place in its parent's client area (Left, Top, Width,
// Height), a Caption (UTF-8), a Font and a visibility. A control
// whose owner is a window control (a form) takes that owner as its parent
// when it is created; SetParent moves it. With ParentFont set (the default)
// the control draws with its parent's font.
//
// Properties are read with Name() and written with SetName(value); writing
// takes effect on the screen at once.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

// An event without arguments; Sender is the component that raised it.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TWinControl;

class TControl : public TComponent {
 public:
  ~TControl() override;

  virtual int Left() const;
  virtual int Top() const;
  virtual int Width() const;
  virtual int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);

  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& caption);
  // True when Text, as this control's caption, shows whole across the room
  // the control has for it at its size and font: inside a button's frame,
  // beside a check box's or radio button's mark, a label's width.
  bool CaptionFits(const AnsiString& Text) const;

  bool Visible() const;
  void SetVisible(bool visible);

  // The control's own font; used when ParentFont is off.
  TFont* Font() { return &FFont; }
  bool ParentFont = true;
  // Applies font changes made through Font() (or the parent's) to the screen.
  void FontChanged();

  // Position in the tab order among the parent's controls; -1: not a tab stop.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int order);

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

  // Asks for the control to be redrawn when messages are next processed.
  void Invalidate();

  struct Impl;
  Impl* GetImpl() const { return FImpl.get(); }

 protected:
  TControl(TComponent* owner, std::unique_ptr<Impl> impl);
  // The font the control draws with: its own, or its parent's.
  const TFont& EffectiveFont() const;
  virtual void CaptionChanged() {}
  virtual void ApplyFont();
  // True for controls that are windows of their own (forms); others show
  // only on a parent.
  virtual bool IsWindow() const { return false; }

 private:
  std::unique_ptr<Impl> FImpl;
  AnsiString FCaption;
  TFont FFont;
  int FTabOrder = -1;
  TWinControl* FParent = nullptr;
};

// A control that holds other controls.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;
  // Controls whose parent this is, in the order they were parented.
  const std::vector<TControl*>& Controls() const { return FControls; }

 protected:
  using TControl::TControl;
  void ApplyFont() override;
  // A control was placed on this one.
  virtual void ControlInserted(TControl*) {}
  // A control on this one (or further down) is about to be repainted.
  virtual void ControlInvalidated(TControl* control);

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void ApplyTabOrder();
  std::vector<TControl*> FControls;
};
