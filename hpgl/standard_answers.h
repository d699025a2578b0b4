// What a desktop pen plotter answers to the output instructions of the
// standard dialect, made from the interpreter's page model. A listening
// window sends these bytes back to the instrument that asked.
//
// The plotter we answer as is an HP 7475A, the A4 desktop plotter whose page
// the interpreter keeps (hard-clip (0, 0) to (11040, 7721)). Every answer is
// decimal integers separated by commas and ended by CR; positions are rounded
// to the nearest unit (halves away from zero), as plotters report them.
//
// | instruction | answer                                                  |
// |-------------|---------------------------------------------------------|
// | OI          | the model: 7475A                                        |
// | OP          | P1 and P2: x1,y1,x2,y2                                  |
// | OH          | the hard-clip area: x1,y1,x2,y2                         |
// | OW          | the window (IW), clipped to the hard-clip area          |
// | OA          | the pen in plotter units and its state: x,y,pen (1 down)|
// | OC          | the pen in user units (SC) and its state                |
// | OD          | no point is ever digitized: as OA                       |
// | OF          | plotter units per millimetre: 40,40                     |
// | OO          | the 7475A's options: 0,1,0,0,1,0,0,0                    |
// | OS          | the status byte (below); reading it clears bits 1 and 3 |
// | OE          | the error number (0-3); reading it clears it            |
//
// The status byte: 1 pen down, 2 P1/P2 changed, 8 initialized, 16 ready for
// data (always: a listening window takes bytes as fast as they come), 32 an
// error is pending. Bit 4 (a digitized point) is never set.
//
// Points are in the coordinate system that RO turned, as the plotter reports
// them after RO. Other output instructions (OG, OK, OL, OT) get no answer.
#pragma once

#include <optional>
#include <string>

#include "hpgl/standard_command.h"
#include "hpgl/standard_interpreter.h"

namespace hpgl::standard {

inline constexpr char kPlotterModel[] = "7475A";

// Whether the instruction is one that is answered.
bool IsAnsweredQuery(const Command& command);

// The answer to the instruction, after the interpreter has executed it (and
// everything before it); nothing for any other instruction. OS and OE clear
// what they report in the interpreter, as the plotter does.
std::optional<std::string> AnswerQuery(const Command& command, Interpreter& interpreter);

}  // namespace hpgl::standard
