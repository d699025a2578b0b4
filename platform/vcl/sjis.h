// Shift-JIS (code page 932) text and Unicode.
//
// The system keeps its strings as Shift-JIS bytes; they become Unicode only
// where they meet Qt. Bytes that do not decode become U+FFFD; characters
// that Shift-JIS lacks become '?'. Neither ever fails.
#pragma once

#include <string>

#include "platform/vcl/sysutils.h"

std::string SjisToUtf8(const AnsiString& text);
AnsiString Utf8ToSjis(const std::string& text);
