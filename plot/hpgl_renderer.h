// The HP-GL renderer of the window and plotix-render: draws one .HPG plot
// file in the instrument's seven-command dialect onto a canvas.
//
// The file is read once through the run-time library (plot/plot_bytes.h:
// DOS names, the prefix's drive mapping, its I/O errors); the HP-GL library
// reads and interprets the bytes (hpgl/plotix_reader.h, hpgl/plotix_interpreter.h), and a canvas sink
// draws what it sends. This file keeps the window's side: its shared pen
// cycle, the errors it shows, and the decoding of labels.
//
// Labels: the text of an LB is the instrument's bytes in code page 932,
// decoded to Unicode where it meets the canvas; bytes that are no character
// of the code page show as U+FFFD. The first terminator byte (ETX, or the one
// a DT chose) shows as a blank. Only the first LabelByteLimit bytes are drawn
// (whole characters: a cut never splits a two-byte character); the rest
// would fall beyond the right edge of any canvas. The pen then stands at the
// end of what was drawn.
//
// Contract of DrawHpgl:
// - ToScreen true draws for the 500 x 500 screen bitmap, false for the printer
//   page at 360 dots per inch (pen width, font size, mapping, label column).
// - The canvas is not cleared. Pen Width, Color, Style, font Size and the pen
//   position are left as the drawing left them; the next call sets Width,
//   Color and Size again but not the Style or the position.
// - Each SP2 takes its colour from PenCycleColors[cycle mod 5] and then
//   advances the cycle; the renderer never resets it. The three-argument
//   form uses the window's PenCycle (the window resets it); plotix-render
//   passes a cycle of each file's own, so files can be drawn in parallel.
// - Raises EInOutError when the file cannot be opened or ends in the middle of
//   a command, EConvertError for an empty number field or one above
//   2147483647. What was drawn before the error stays drawn; the file is
//   closed on every way out.
#pragma once

#include <cstdint>

#include "hpgl/plotix_interpreter.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "plot/plot_bytes.h"

// Colour counter for pen 2, shared with the window's commands, which reset it.
extern std::int32_t PenCycle;
// The next SP2 takes the first colour again, as after start-up.
inline void RestartPenCycle() { PenCycle = 0; }

// Width and height of the screen bitmap that ToScreen draws for.
inline constexpr int kPlotSize = hpgl::plotix::kScreenSize;

// The colours that successive SP2 commands cycle through.
inline constexpr int PenCycleLength = 5;
extern const TColor PenCycleColors[PenCycleLength];

// Commands after this many are not read.
inline constexpr std::int32_t MaxHpglCommands = hpgl::plotix::kMaxCommands;

// The bytes of a label that are drawn. Each byte moves the text on by at
// least the advance per byte of the narrowest character of code page 932 in
// the label font (゜: 1 pixel on the screen, 7 dots on the printer page), so
// this many bytes reach past the right edge of the screen bitmap and of a
// printer page up to 70 inches wide. The tests measure that over every
// character of the code page and compare pixels with the whole label drawn.
inline constexpr std::size_t LabelByteLimit = hpgl::plotix::kTextByteLimit;

void DrawHpgl(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen);
void DrawHpgl(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen,
              std::int32_t& PenCycleOfCaller);
// The same for a file already read: nothing is opened, and the errors name
// the file as above.
void DrawHpgl(const TPlotBytes& Plot, TCanvas* Canvas, bool ToScreen,
              std::int32_t& PenCycleOfCaller);

// Draws for the screen bitmap as DrawHpgl(Plot, Canvas, true, ...) does,
// onto a canvas where that bitmap is shown Scale times as large with its
// top-left at (OffsetX, OffsetY): every point of the bitmap lands where the
// enlarged bitmap shows it, lines keep the pen's width in pixels, and the
// labels' font is Scale times as large, set at the canvas's resolution. At
// Scale 1 and offset 0 the pixels are DrawHpgl's. Raises as DrawHpgl does.
void DrawHpglScaled(const TPlotBytes& Plot, TCanvas* Canvas, double Scale, double OffsetX,
                    double OffsetY, std::int32_t& PenCycleOfCaller);

// Takes the next (x, y) pair from a PA parameter text, starting at the 1-based
// byte index Position. Fields are separated by commas; a field of digits only
// has its decimal value, any other field is 0. Returns false, changing
// nothing, when fewer than two bytes are left from Position on. Raises
// EConvertError for an empty field or a value above 2147483647.
bool ReadNumberPair(const AnsiString& Text, std::int32_t& Position, std::int32_t& X,
                    std::int32_t& Y);

// True when every byte is a decimal digit; true for the empty text.
bool IsDigits(const AnsiString& Text);
