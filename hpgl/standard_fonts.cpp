// The standard dialect's interpreter: the standard and alternate fonts (SD,
// AD, CS, CA), the face a label is sent in and the size a font gives.
#include <algorithm>
#include <cmath>

#include "hpgl/standard_interpreter.h"
#include "hpgl/symbol_sets.h"

namespace hpgl::standard {

namespace {

constexpr double kUnitsPerPoint = 1016.0 / 72;
constexpr double kUnitsPerInch = 1016;
// A fixed font's cell is about 0.6 em (Courier at 12 points is 10 pitch).
constexpr double kFixedCellOfEm = 0.6;

// Typeface numbers are a vendor's number times 4096 plus the family's; the
// family decides the face. Stick is the plotter's own font.
constexpr int kStick = 48;
constexpr int kSerifFamilies[] = {3,     // Courier
                                  5,     // Times, CG Times
                                  8,     // Prestige
                                  44,    // Clarendon
                                  101,   // Garamond
                                  517};  // Times New Roman

int Whole(double v, int lo, int hi) {
  return static_cast<int>(
      std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

// SD kind,value,...: every kind not given returns to the default font's.
void Interpreter::DefineFont(const std::vector<double>& n, int font) {
  FontDefinition f;
  f.symbolSet = kRoman8Set;
  for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
    const double v = n[i + 1];
    switch (Whole(n[i], 0, 100)) {
      case 1: f.symbolSet = Whole(v, 0, 1 << 20); break;
      case 2: f.proportional = v == 1; break;
      case 3: f.pitch = std::clamp(v, 0.0, 1000.0); break;
      case 4: f.points = std::clamp(v, 0.0, 10000.0); break;
      case 5: f.posture = Whole(v, 0, 2); break;
      case 6: f.weight = Whole(v, -7, 9999); break;
      case 7: f.typeface = Whole(v, 0, 1 << 20); break;
      default: state_.error = 3;
    }
  }
  if (n.size() % 2 != 0) state_.error = 2;
  state_.label.fonts[font] = f;
  if (f.points > 0 || (f.pitch > 0 && !f.proportional)) state_.label.sizeFromFont = true;
}

void Interpreter::SetSymbolSet(const std::vector<double>& n, int font) {
  state_.label.fonts[font].symbolSet = n.empty() ? kAsciiSet : Whole(n[0], 0, 1 << 20);
}

int Interpreter::FontInUse(int font) const {
  return font >= 0 ? font : state_.label.alternateSelected ? 1 : 0;
}

TextFace Interpreter::Face(int font) const {
  const FontDefinition& f = state_.label.fonts[FontInUse(font)];
  TextFace face;
  if (f.typeface && *f.typeface % 4096 != kStick) {
    const int family = *f.typeface % 4096;
    face.family = std::find(std::begin(kSerifFamilies), std::end(kSerifFamilies), family) !=
                          std::end(kSerifFamilies)
                      ? TextFace::kSerif
                      : TextFace::kSans;
    face.proportional = f.proportional;
  }
  face.italic = f.posture != 0;
  face.bold = f.weight > 0;
  return face;
}

// Width and height of a character as the font gives them, when it does and
// no SI or SR came after it.
std::optional<Point> Interpreter::FontSize(int font) const {
  if (!state_.label.sizeFromFont) return std::nullopt;
  const FontDefinition& f = state_.label.fonts[FontInUse(font)];
  const double em = f.points * kUnitsPerPoint;
  if (Face(font).proportional) {
    if (!(em > 0)) return std::nullopt;
    return Point{kCellOfEm * em / 1.5, kCapitalOfEm * em};
  }
  if (f.pitch > 0) {
    const double cell = kUnitsPerInch / f.pitch;
    return Point{cell / 1.5, kCapitalOfEm * (em > 0 ? em : cell / kFixedCellOfEm)};
  }
  if (!(em > 0)) return std::nullopt;
  return Point{kFixedCellOfEm * em / 1.5, kCapitalOfEm * em};
}

}  // namespace hpgl::standard
