// The one-byte enumerations of the serial component's settings, in a header
// of their own so that code which only names a setting (the line settings,
// the window) needs nothing else of the component.
#pragma once

#include <cstdint>

enum TCommParityBits : std::uint8_t { cpbNone = 0, cpbOdd = 1, cpbEven = 2 };
enum TCommStopBits : std::uint8_t { csb1 = 0, csb1p5 = 1, csb2 = 2 };
enum TCommFlowCtrls : std::uint8_t {
  cfcRtsCts = 0,
  cfcDtrDsr = 1,
  cfcXonXoff = 2,
  cfcHalfHigh = 3,
  cfcHalfLow = 4,
  cfcNone = 5
};
