// Dates and times: days since 30 December 1899, the fraction the time of day.
#pragma once

#include "platform/vcl/sysutils.h"

using TDateTime = double;

// The current local date and time.
TDateTime Now();
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);

// Formats by a pattern of letters: yy (year mod 100) and yyyy, m and mm
// (month; minute right after h or hh), d and dd, h and hh (0 to 23), n and nn
// (minute), s and ss, z and zzz (milliseconds). Text in '...' or "..." and
// every other character are copied.
AnsiString FormatDateTime(const AnsiString& pattern, TDateTime when);
