// The main window's stored layout: the window itself, then its components in
// the order in which they are created. TForm1 builds its controls from this
// data, the way a form resource builds a window.
//
// Positions and sizes are pixels at 96 per inch. The window's own entry gives
// its place on the screen and its outer size; the controls' entries are in the
// window's client area. Non-visual components have no place.
#pragma once

#include <array>

#include "platform/vcl/graphics.h"

enum class TLayoutKind { Form, Image, Label, Button, OpenDialog, CommX, PrintDialog };

inline constexpr int NoTabOrder = -1;

struct TLayoutItem {
  const char* Name;
  TLayoutKind Kind;
  int Left;
  int Top;
  int Width;
  int Height;
  const char* Caption;  // UTF-8; nullptr where the component has none
  int TabOrder;         // NoTabOrder where the component takes no focus
};

inline constexpr std::size_t MainFormItemCount = 10;
extern const std::array<TLayoutItem, MainFormItemCount> MainFormLayout;

// Which handler of the window each event calls, by name, as stored.
struct TLayoutEvent {
  const char* Component;
  const char* Event;
  const char* Handler;
};
inline constexpr std::size_t MainFormEventCount = 6;
extern const std::array<TLayoutEvent, MainFormEventCount> MainFormEvents;

// Properties of the window that every control takes over.
struct TFormAppearance {
  TColor Color;
  TFontCharset FontCharset;
  TColor FontColor;
  int FontHeight;  // negative: the character height in pixels
  const char* FontName;
};
extern const TFormAppearance MainFormAppearance;
