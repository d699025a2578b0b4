// Strings and exceptions of the class layer.
//
// AnsiString holds code page 932 (Shift-JIS) bytes; lengths and positions
// count bytes. Text becomes Unicode only where it meets Qt (sjis.h).
#pragma once

#include <stdexcept>
#include <string>

using AnsiString = std::string;

// The base of every exception the tool raises; carries only its message.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  AnsiString Message;
};

// A failed file operation; ErrorCode is the run-time library's I/O error code.
class EInOutError : public Exception {
 public:
  EInOutError(AnsiString message, int errorCode)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// A text that is no valid number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
