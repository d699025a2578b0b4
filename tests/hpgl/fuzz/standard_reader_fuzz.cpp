// libFuzzer target for the standard dialect's reader: any bytes, read whole
// and again in pieces whose sizes come from the bytes themselves. Both
// readings must give the same records and the same end; every record must
// keep the bounds of standard_command.h; the dialect choice must decide.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "hpgl/dialect_detect.h"
#include "hpgl/standard_reader.h"

namespace {

using hpgl::standard::Command;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "standard_reader_fuzz: %s\n", what);
    std::abort();
  }
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Checks one record and appends it to `out` in a form that compares exactly.
void Record(const Command& c, std::string& out) {
  if (c.kind == Command::kPlotStart) {
    Check(c.name.empty() && c.numbers.empty() && c.steps.empty(), "plot start with content");
    out += "plot\n";
    return;
  }
  Check(c.name.size() == 2 && IsUpper(c.name[0]) && IsUpper(c.name[1]), "bad mnemonic");
  Check(c.text.size() <= hpgl::standard::kMaxLabelBytes, "label over its bound");
  Check(c.steps.size() <= hpgl::standard::kMaxPolylineSteps, "PE record over its bound");
  Check(c.numbers.size() <= hpgl::standard::kMaxNumbers, "numbers over their bound");
  out += c.name;
  out += c.continues ? "+" : " ";
  for (const double n : c.numbers) {
    Check(std::isfinite(n), "number not finite");
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
  }
  out += "|" + c.text + "|";
  for (const auto& s : c.steps) {
    Check(std::isfinite(s.x) && std::isfinite(s.y), "step not finite");
    out += std::to_string(s.kind) + ":" + std::to_string(s.pen) + ":" + std::to_string(s.penUp) +
           std::to_string(s.absolute);
    out.append(reinterpret_cast<const char*>(&s.x), sizeof s.x);
    out.append(reinterpret_cast<const char*>(&s.y), sizeof s.y);
  }
  out += "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  std::string whole;
  hpgl::standard::Reader wholeReader([&](const Command& c) { Record(c, whole); });
  wholeReader.Feed(bytes);
  const bool wholeCut = wholeReader.Finish();

  std::string pieces;
  hpgl::standard::Reader pieceReader([&](const Command& c) { Record(c, pieces); });
  std::size_t at = 0;
  for (std::size_t i = 0; at < size; ++i) {
    const std::size_t piece = 1 + data[i % size] % 17;
    const std::size_t n = std::min(piece, size - at);
    pieceReader.Feed(bytes.subspan(at, n));
    at += n;
  }
  const bool piecesCut = pieceReader.Finish();
  Check(whole == pieces, "records differ with the split");
  Check(wholeCut == piecesCut, "end differs with the split");

  (void)hpgl::LooksStandard(bytes);
  return 0;
}
