// The instrument's text: code page 932 (Shift-JIS) bytes decoded to UTF-8.
//
// The system's own strings are UTF-8 (sysutils.h); only what comes from the
// instrument, such as the text of an HP-GL label, is code page 932 and is
// decoded where it meets the canvas. Bytes that do not decode become U+FFFD;
// the decoding never fails.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"

// Code page 932 bytes -> UTF-8 through iconv ("CP932"). Each call opens its
// own converter, so the function is safe on any thread.
std::string SjisToUtf8(const AnsiString& text);
