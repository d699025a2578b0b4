// The HP-GL dialects a plot file may be read in, and their names as the
// settings file and the command line write them.
#pragma once

#include <optional>
#include <string_view>

namespace hpgl {

// Plotix: the instrument's own seven-command dialect (the default).
// Standard: HP-GL/1 and HP-GL/2 as plotters, instruments and CAD drivers speak it.
// Auto: Standard when the file's head looks like it (LooksStandard), else Plotix.
enum class Dialect { Plotix, Standard, Auto };

inline constexpr const char* kDialectNames[] = {"plotix", "standard", "auto"};

// "plotix", "standard", "auto" (lower case); nullopt for any other name.
inline std::optional<Dialect> DialectNamed(std::string_view name) {
  for (int i = 0; i < 3; ++i) {
    if (name == kDialectNames[i]) return static_cast<Dialect>(i);
  }
  return std::nullopt;
}

inline const char* DialectName(Dialect dialect) {
  return kDialectNames[static_cast<int>(dialect)];
}

}  // namespace hpgl

// The spelling of the class layer's idiom, used by the settings, the drawing
// and the window alike.
using TDialect = hpgl::Dialect;
