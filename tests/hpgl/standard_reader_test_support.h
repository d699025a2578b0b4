// Reads bytes with the standard reader and writes each record as a short
// text, so that a test states what bytes give as a table of strings:
//   "PA 10,-20.5"  "LB 'ABC\r'"  "DT '#' 0"  "SM"  "plot"
//   "PE [pen 2; 1,2; up abs 3,4]"  "... +" (a record that continues the last)
// Bytes other than printable ASCII in texts are written as \xNN (\r, \n kept
// as such).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hpgl/standard_reader.h"

namespace hpgl::standard::testing {

inline std::string Number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline std::string Describe(const PolylineStep& s) {
  if (s.kind == PolylineStep::kSelectPen) return "pen " + std::to_string(s.pen);
  std::string out;
  if (s.penUp) out += "up ";
  if (s.absolute) out += "abs ";
  return out + Number(s.x) + "," + Number(s.y);
}

inline std::string Describe(const Command& c) {
  if (c.kind == Command::kPlotStart) return "plot";
  std::string out = c.name;
  if (!c.text.empty()) out += " " + Quoted(c.text);
  for (std::size_t i = 0; i < c.numbers.size(); ++i)
    out += (i == 0 ? " " : ",") + Number(c.numbers[i]);
  if (c.name == "PE") {
    out += " [";
    for (std::size_t i = 0; i < c.steps.size(); ++i) out += (i ? "; " : "") + Describe(c.steps[i]);
    out += "]";
  }
  if (c.continues) out += " +";
  return out;
}

struct Reading {
  std::vector<std::string> records;
  bool truncated = false;
  bool operator==(const Reading&) const = default;
};

inline std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Feeds `input` in pieces that end at the given offsets, then finishes.
inline Reading Read(std::string_view input, const std::vector<std::size_t>& cuts = {}) {
  Reading reading;
  Reader reader([&](const Command& c) { reading.records.push_back(Describe(c)); });
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    reader.Feed(Bytes(input.substr(at, cut - at)));
    at = cut;
  }
  reader.Feed(Bytes(input.substr(at)));
  reading.truncated = reader.Finish();
  return reading;
}

}  // namespace hpgl::standard::testing
