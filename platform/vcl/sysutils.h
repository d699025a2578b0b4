// Strings and exceptions of the class layer.
//
// AnsiString holds the system code page, UTF-8; lengths and positions count
// bytes. A file name may hold any bytes, as Linux allows, and reaches the
// file system unchanged. Only the instrument's text is code page 932, and it
// is decoded where it meets the canvas (sjis.h).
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
