// libFuzzer target for the standard dialect's reader and interpreter: any
// bytes, read whole and again in pieces whose sizes come from the bytes
// themselves. Both readings must give the same records and the same end;
// every record must keep the bounds of standard_command.h. The records of the
// whole reading are drawn by the interpreter into a sink that checks what it
// receives and keeps nothing; the dialect choice must decide.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "hpgl/dialect_detect.h"
#include "hpgl/sink.h"
#include "hpgl/standard_interpreter.h"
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

bool Finite(hpgl::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Checks every operation and keeps nothing, so that memory shows only what
// the reader and the interpreter hold.
class CheckingSink : public hpgl::Sink {
 public:
  void SetPenColor(hpgl::Color) override {}
  void SetPenWidth(double width) override { Check(std::isfinite(width), "pen width"); }
  void SetDash(const hpgl::Dash& dash) override {
    for (const double l : dash.lengths) Check(std::isfinite(l) && l >= 0, "dash length");
  }
  void MoveTo(hpgl::Point to) override { Check(Finite(to), "move not finite"); }
  void LineTo(hpgl::Point to) override { Check(Finite(to), "line not finite"); }
  void Polyline(std::span<const hpgl::Point> points) override {
    for (const hpgl::Point& p : points) Check(Finite(p), "polyline not finite");
  }
  void Dot(hpgl::Point at) override { Check(Finite(at), "dot not finite"); }
  void FillPolygon(std::span<const std::vector<hpgl::Point>> rings, hpgl::FillRule) override {
    for (const auto& ring : rings)
      for (const hpgl::Point& p : ring) Check(Finite(p), "fill not finite");
  }
  void Text(hpgl::Point at, const std::string& utf8, const hpgl::TextStyle& style) override {
    Check(Finite(at), "text not finite");
    Check(utf8.size() <= 4 * hpgl::standard::kMaxLabelBytes, "text over its bound");
    Check(std::isfinite(style.height) && std::isfinite(style.runX) && std::isfinite(style.runY),
          "text style not finite");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  std::string whole;
  CheckingSink sink;
  hpgl::standard::Interpreter interpreter(sink);
  hpgl::standard::Reader wholeReader([&](const Command& c) {
    Record(c, whole);
    interpreter.Execute(c);
  });
  wholeReader.Feed(bytes);
  const bool wholeCut = wholeReader.Finish();
  interpreter.Finish();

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
