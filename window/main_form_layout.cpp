/*
 * Holds the main window's description as constant data: a table of components with their places,
 * captions and tab order, a table that ties events to handler names, and the colour and font
 * settings. The tables refer to components by name, and the captions come from texts.
 */
#include "window/main_form_layout.h"

#include "window/texts.h"

namespace {
using K = TLayoutKind;
// Zero is also an ordinary coordinate, so Kind, not the place, tells a non-visual component from a
// visible one.
constexpr int None = 0;  // no place: a non-visual component
}  // namespace

// clang-format off
const std::array<TLayoutItem, MainFormItemCount> MainFormLayout = {{
  // Name          Kind            Left  Top Width Height  Caption                    TabOrder
  {"Form1",        K::Form,         217,  57,  390,  474,  texts::FormCaption,        NoTabOrder},
  {"Image1",       K::Image,          8,   8,  369,  369,  nullptr,                   NoTabOrder},
  {"Label1",       K::Label,         16, 392,  104,   12,  texts::EmptyLabelCaption,  NoTabOrder},
  {"Button1",      K::Button,         8, 416,   81,   25,  texts::DisplayCaption,     0},
  {"Button2",      K::Button,       112, 416,   75,   25,  texts::ReceiveCaption,     1},
  {"Button3",      K::Button,       208, 416,   49,   25,  texts::PrintCaption,       2},
  {"Button4",      K::Button,       280, 416,   75,   25,  texts::ClearCaption,       3},
  {"OpenDialog1",  K::OpenDialog,  None, None, None, None, nullptr,                   NoTabOrder},
  {"CommX1",       K::CommX,       None, None, None, None, nullptr,                   NoTabOrder},
  {"PrintDialog1", K::PrintDialog, None, None, None, None, nullptr,                   NoTabOrder},
}};

// Component repeats a Name from MainFormLayout, and the compiler checks none of these strings. A
// new row needs MainFormEventCount raised: too many rows do not compile, too few leave entries
// with null names.
const std::array<TLayoutEvent, MainFormEventCount> MainFormEvents = {{
  // Component  Event        Handler
  {"Form1",     "OnCreate",  "OnCreate"},
  {"Form1",     "OnDestroy", "OnDestroy"},
  {"Button1",   "OnClick",   "Button1Click"},
  {"Button2",   "OnClick",   "Button2Click"},
  {"Button3",   "OnClick",   "Button3Click"},
  {"Button4",   "OnClick",   "Button4Click"},
}};
// clang-format on

const TFormAppearance MainFormAppearance = {
    clBtnFace, SHIFTJIS_CHARSET, clWindowText, -12, texts::FontName,
};
