// The HP-GL renderer: draws one .HPG plot file onto a canvas.
//
// An .HPG file is the plot exactly as the instrument sent it: two-letter
// commands, each followed by a parameter text and ended by ';' or CR. The
// renderer knows SP, PU, PD, LT, DT, LB and PA with this tool's own meanings
// (pen numbers pick colours of our own, labels go into a column of their own,
// PA coordinates are unsigned whole numbers) and passes over every other
// command. It reads the file byte by byte (filler and the unused rest of a
// long text are passed over a buffer at a time), draws each command as soon
// as its terminator has been read, keeps nothing of the plot, and stops after
// 1800 commands.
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
// - Each SP2 takes its colour from PenCycleColors[PenCycle mod 5] and then
//   advances PenCycle; the renderer never resets it (the window does).
// - Raises EInOutError when the file cannot be opened or ends in the middle of
//   a command, EConvertError for an empty number field or one above
//   2147483647. What was drawn before the error stays drawn; the file is
//   closed on every way out.
#pragma once

#include <cstdint>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

// Colour counter for pen 2, shared with the window's commands, which reset it.
extern std::int32_t PenCycle;
// The next SP2 takes the first colour again, as after start-up.
inline void RestartPenCycle() { PenCycle = 0; }

// Width and height of the screen bitmap that ToScreen draws for.
inline constexpr int kPlotSize = 500;

// The colours that successive SP2 commands cycle through.
inline constexpr int PenCycleLength = 5;
extern const TColor PenCycleColors[PenCycleLength];

// Commands after this many are not read.
inline constexpr std::int32_t MaxHpglCommands = 1800;

// The bytes of a label that are drawn. Each byte moves the text on by at
// least the advance per byte of the narrowest character of code page 932 in
// the label font (゜: 1 pixel on the screen, 7 dots on the printer page), so
// this many bytes reach past the right edge of the screen bitmap and of a
// printer page up to 70 inches wide. The tests measure that over every
// character of the code page and compare pixels with the whole label drawn.
inline constexpr std::size_t LabelByteLimit = 4096;

void DrawHpgl(const AnsiString& FileName, TCanvas* Canvas, bool ToScreen);

// Takes the next (x, y) pair from a PA parameter text, starting at the 1-based
// byte index Position. Fields are separated by commas; a field of digits only
// has its decimal value, any other field is 0. Returns false, changing
// nothing, when fewer than two bytes are left from Position on. Raises
// EConvertError for an empty field or a value above 2147483647.
bool ReadNumberPair(const AnsiString& Text, std::int32_t& Position, std::int32_t& X,
                    std::int32_t& Y);

// True when every byte is a decimal digit; true for the empty text.
bool IsDigits(const AnsiString& Text);
