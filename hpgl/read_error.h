// The errors of the HP-GL library: an input that cannot be read as a
// dialect's grammar wants it. The caller turns them into its own errors
// (the window shows the run-time library's messages).
#pragma once

#include <stdexcept>
#include <string>

namespace hpgl {

class ReadError : public std::runtime_error {
 public:
  enum Kind {
    kEndsInsideCommand,  // the input ended after a mnemonic or inside a parameter text
    kBadNumber,          // a number field is empty or above 2147483647
  };

  ReadError(Kind kind, std::string field)
      : std::runtime_error(kind == kEndsInsideCommand ? "input ends inside a command"
                                                      : "'" + field + "' is not a valid number"),
        kind(kind),
        field(std::move(field)) {}

  Kind kind;
  std::string field;  // kBadNumber: the field as it stands in the text
};

}  // namespace hpgl
