// Fonts of labels: the symbol set a label's bytes are decoded by (SD/AD
// kind 1, CS, CA), the face the typeface, spacing, posture and weight choose,
// the size a font gives, and the standard and alternate fonts (SS, SA, SO, SI).
#include <gtest/gtest.h>

#include "tests/hpgl/standard_interpreter_test_support.h"

namespace hpgl::standard {
namespace {

using test_support::Case;
using test_support::ExpectCases;
using test_support::I;
using test_support::Lb;
using test_support::Sent;
using Ops = std::vector<std::string>;

// The list is flat, a kind followed by its value, so {2, 1, 7, 4148} sets spacing to 1 and
// typeface to 4148. These tests use kind 1 for the symbol set, 2 spacing, 3 pitch, 4 height in
// points, 5 posture, 6 weight and 7 typeface. An empty list gives the command with no parameters
// at all.
Command Sd(std::vector<double> pairs) { return I("SD", std::move(pairs)); }
// Takes the same pairs as Sd but defines the alternate font, which labels use only after SA or an
// SO byte.
Command Ad(std::vector<double> pairs) { return I("AD", std::move(pairs)); }

// The default size (SR 0.75,1.5 on the default P1-P2) at (1000, 1000).
std::string Text(const char* text, const char* face = "", const char* align = "left bottom",
                 const char* at = "1000,1000") {
  // The result must equal the recorded operation character for character. The face is appended
  // straight after the alignment, so a non-empty one has to bring its own leading space, as in "
  // face=serif". The size is 1.5 % of 7200 for h, and 0.75 % of 10000 times 1.5 for the cell width
  // w.
  return std::string("text ") + at + " '" + text + "' h=108 w=112.5 run=1,0 slant=0 " + align +
         face;
}

// The characters, as UTF-8.
constexpr const char* kBox = "\xE2\x96\xA1";
// Byte 0xF6 gives this character in Roman-8, an o with diaeresis in ISO 8859-1 and a box in ASCII,
// so this one byte is enough to show which set is active.
constexpr const char* kEmDash = "\xE2\x80\x94";

// Every label here keeps the default size and face, so a case can differ from its neighbours only
// in the decoded characters, or in the alignment for the SM symbol.
TEST(StandardInterpreterFonts, SymbolSetsDecodeTheUpperHalf) {
  const Command at = I("PA", {1000, 1000});
  // Roman-8: 0xF6 the long dash (plotutils' minus sign), 0xC5 e acute,
  // 0xB3 degree, 0xFE plus-minus, 0xFC a black square; 0xFF is free.
  const std::string roman8Sample = "\xF6\xC5\xB3\xFE\xFC\xFF";
  // The pieces follow the sample byte for byte: six input bytes become six characters, though they
  // take 15 bytes as UTF-8. The leading std::string is needed because two plain character pointers
  // cannot be added.
  const std::string roman8Drawn =
      std::string(kEmDash) + "\xC3\xA9\xC2\xB0\xC2\xB1\xE2\x96\xA0" + kBox;
  // With no SD at all the upper half is boxes, but an SD that leaves out kind 1 selects Roman-8.
  // The first label is split after \xF6 because a hex escape takes in every hex digit that follows
  // and would swallow the 1. In the SO and SI case both fonts have the same face, so the set
  // changes twice within a single text operation.
  ExpectCases({
      {"no set chosen: ASCII, the rest boxes",
       {at, Lb("-1 \xF6"
               "1 \x7F")},
       {Text((std::string("-1 ") + kBox + "1 " + kBox).c_str())}},
      {"SD kind 1 277 is Roman-8",
       {at, Sd({1, 277}), Lb(roman8Sample)},
       {Text(roman8Drawn.c_str())}},
      {"an SD without a set has Roman-8, the default",
       {at, Sd({2, 0}), Lb("\xF6")},
       {Text(kEmDash)}},
      {"SD; alone too", {at, Sd({}), Lb("\xF6")}, {Text(kEmDash)}},
      {"ISO 8859-1 (14)",
       {at, Sd({1, 14}), Lb("\xE9\xB0\xF6")},
       {Text("\xC3\xA9\xC2\xB0\xC3\xB6")}},
      {"control codes of the upper half are boxes in every set",
       {at, Sd({1, 14}), Lb("\x85\x9F")},
       {Text((std::string(kBox) + kBox).c_str())}},
      {"ASCII (21) lacks the upper half", {at, Sd({1, 21}), Lb("\xF6")}, {Text(kBox)}},
      {"a set we do not know lacks it too", {at, Sd({1, 999}), Lb("\xF6")}, {Text(kBox)}},
      {"PC-8 (341): box drawing",
       {at, Sd({1, 341}), Lb("\xB3\xC4")},
       {Text("\xE2\x94\x82\xE2\x94\x80")}},
      {"PC-850 (405)", {at, Sd({1, 405}), Lb("\x82\xF1")}, {Text("\xC3\xA9\xC2\xB1")}},
      {"Windows Latin 1 (629)",
       {at, Sd({1, 629}), Lb("\x80\x96")},
       {Text("\xE2\x82\xAC\xE2\x80\x93")}},
      {"ISO 8859-2 (78)", {at, Sd({1, 78}), Lb("\xA3\xE8")}, {Text("\xC5\x81\xC4\x8D")}},
      {"CS chooses the standard font's set", {at, I("CS", {277}), Lb("\xF6")}, {Text(kEmDash)}},
      {"CS 0 returns to ASCII", {at, Sd({1, 277}), I("CS", {0}), Lb("\xF6")}, {Text(kBox)}},
      {"CA chooses the alternate's, SA uses it",
       {at, I("CA", {14}), I("SA"), Lb("\xF6")},
       {Text("\xC3\xB6")}},
      {"SS returns to the standard font's",
       {at, Sd({1, 277}), Ad({1, 14}), I("SA"), I("SS"), Lb("\xF6")},
       {Text(kEmDash)}},
      {"SO and SI switch sets within a label",
       {at, Sd({1, 277}), Ad({1, 14}), Lb("\xF6\x0E\xF6\x0F\xF6")},
       {Text((std::string(kEmDash) + "\xC3\xB6" + kEmDash).c_str())}},
      {"IN forgets the set", {Sd({1, 277}), I("IN"), at, Lb("\xF6")}, {Text(kBox)}},
      {"a symbol in the font's set",
       {Sd({1, 277}), I("SM", {}, "\xF6"), at},
       {Text(kEmDash, "", "center middle")}},
  });
}

// None of these fonts gives a pitch or a height, so h and w stay at the default size and only the
// face suffix varies.
TEST(StandardInterpreterFonts, TypefaceSpacingPostureAndWeightChooseTheFace) {
  const Command at = I("PA", {1000, 1000});
  // The suffix lists family, proportional, italic and bold in that order, and is empty for the
  // upright, regular plotter face; "plotter" is spelled out only when italic or bold has to follow
  // it. A typeface matches by its full number or by the family number alone: 4148 - 4096 = 52 and
  // 4101 - 4096 = 5. Without kind 2 the spacing is fixed, as the Courier case shows. Each SD
  // replaces the whole definition, so {1, 277} after Univers drops the typeface too.
  ExpectCases({
      {"no typeface: the plotter's face", {at, Sd({1, 277, 2, 1, 5, 0}), Lb("A")}, {Text("A")}},
      {"Stick (48) is the plotter's face", {at, Sd({2, 0, 7, 48}), Lb("A")}, {Text("A")}},
      {"Univers (4148), proportional",
       {at, Sd({2, 1, 7, 4148}), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"Univers's family number alone (52)",
       {at, Sd({2, 1, 7, 52}), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"Arial (16602)",
       {at, Sd({2, 1, 7, 16602}), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"CG Times (4101)",
       {at, Sd({2, 1, 7, 4101}), Lb("A")},
       {Text("A", " face=serif,proportional")}},
      {"CG Times's family number alone (5)",
       {at, Sd({2, 1, 7, 5}), Lb("A")},
       {Text("A", " face=serif,proportional")}},
      {"Times New Roman (16901)",
       {at, Sd({2, 1, 7, 16901}), Lb("A")},
       {Text("A", " face=serif,proportional")}},
      {"Garamond (4197)",
       {at, Sd({2, 1, 7, 4197}), Lb("A")},
       {Text("A", " face=serif,proportional")}},
      {"fixed spacing keeps cells", {at, Sd({2, 0, 7, 4101}), Lb("A")}, {Text("A", " face=serif")}},
      {"Courier (4099)", {at, Sd({7, 4099}), Lb("A")}, {Text("A", " face=serif")}},
      {"Letter Gothic (4102)", {at, Sd({7, 4102}), Lb("A")}, {Text("A", " face=sans")}},
      {"posture 1 is italic",
       {at, Sd({2, 1, 5, 1, 7, 4148}), Lb("A")},
       {Text("A", " face=sans,proportional,italic")}},
      {"posture 2 too",
       {at, Sd({2, 1, 5, 2, 7, 4148}), Lb("A")},
       {Text("A", " face=sans,proportional,italic")}},
      {"a weight above 0 is bold",
       {at, Sd({2, 1, 6, 3, 7, 4101}), Lb("A")},
       {Text("A", " face=serif,proportional,bold")}},
      {"a light weight is not",
       {at, Sd({2, 1, 6, -3, 7, 4101}), Lb("A")},
       {Text("A", " face=serif,proportional")}},
      {"italic and bold in the plotter's face",
       {at, Sd({5, 1, 6, 3}), Lb("A")},
       {Text("A", " face=plotter,italic,bold")}},
      {"LO's placement goes with the face",
       {at, Sd({2, 1, 7, 4148}), I("LO", {5}), Lb("Title")},
       {Text("Title", " face=sans,proportional", "center middle")}},
      {"a later SD without a typeface returns to the plotter's",
       {at, Sd({2, 1, 7, 4148}), Sd({1, 277}), Lb("A")},
       {Text("A")}},
      {"IN forgets the font", {Sd({2, 1, 7, 4148}), I("IN"), at, Lb("A")}, {Text("A")}},
  });
}

TEST(StandardInterpreterFonts, StandardAndAlternateFonts) {
  const Command at = I("PA", {1000, 1000});
  // Upright sans, where the alternate below is italic serif, so the expected suffix shows at once
  // which of the two fonts drew a run.
  const Command univers = Sd({2, 1, 7, 4148});
  const Command times = Ad({2, 1, 5, 1, 7, 4101});
  // A new run starts where the cells before it end: "AB" fills two cells, so C stands at 1000 + 2
  // * 112.5 = 1225 and D one cell later at 1337.5. Runs split on a difference in look, not on the
  // SO byte itself, which is why two equal fonts give one "ABC". The literals are broken after
  // \x0E and \x0F because C and D are hex digits and would join the escape.
  ExpectCases({
      {"SA: the alternate font",
       {at, univers, times, I("SA"), Lb("A")},
       {Text("A", " face=serif,proportional,italic")}},
      {"SS: the standard again",
       {at, univers, times, I("SA"), I("SS"), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"AD alone changes nothing until SA", {at, times, Lb("A")}, {Text("A")}},
      // SO starts a run in the other face: the line's runs are placed here,
      // each at its bottom left, one nominal cell per character.
      {"SO and SI within a label",
       {at, univers, times,
        Lb("AB\x0E"
           "C\x0F"
           "D")},
       {Text("AB", " face=sans,proportional"),
        Text("C", " face=serif,proportional,italic", "left bottom", "1225,1000"),
        Text("D", " face=sans,proportional", "left bottom", "1337.5,1000")}},
      {"SO into a font that looks the same keeps one run",
       {at, univers, Ad({2, 1, 7, 4148}),
        Lb("AB\x0E"
           "C")},
       {Text("ABC", " face=sans,proportional")}},
  });
}

// SD, SR and SI all set the label size and the last one executed wins, so the order of commands
// within a case is what it tests.
TEST(StandardInterpreterFonts, AFontsHeightAndPitchSizeTheLabels) {
  const Command at = I("PA", {1000, 1000});
  // 12 points are 169.333 units: capitals 0.7 em, cells 0.75 em.
  const std::string univers12 =
      "text 1000,1000 'A' h=118.533 w=127 run=1,0 slant=0 left bottom face=sans,proportional";
  // An inch is 1016 units, so 12 points give 1016 * 12 / 72 = 169.333, with capitals of 118.533
  // and proportional cells of 127. Pitch 10 gives 1016 / 10 = 101.6, which is also 0.6 em at 12
  // points, so the three fixed-font cases share one size. After "AB" the next label starts at 1000
  // + 2 * 127 = 1254, and a new line drops 2 * 118.533 to 762.933.
  ExpectCases({
      {"a proportional font's height", {at, Sd({2, 1, 4, 12, 7, 4148}), Lb("A")}, {univers12}},
      {"a fixed font's pitch and height: 10 pitch is 101.6 units",
       {at, Sd({3, 10, 4, 12, 7, 4099}), Lb("A")},
       {"text 1000,1000 'A' h=118.533 w=101.6 run=1,0 slant=0 left bottom face=serif"}},
      {"a fixed font's pitch alone: capitals follow the cell",
       {at, Sd({3, 10}), Lb("A")},
       {"text 1000,1000 'A' h=118.533 w=101.6 run=1,0 slant=0 left bottom"}},
      {"a fixed font's height alone: a cell of 0.6 em",
       {at, Sd({4, 12}), Lb("A")},
       {"text 1000,1000 'A' h=118.533 w=101.6 run=1,0 slant=0 left bottom"}},
      {"a proportional font's pitch gives no size",
       {at, Sd({2, 1, 3, 10, 7, 4148}), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"SR after the font sizes the labels",
       {at, Sd({2, 1, 4, 12, 7, 4148}), I("SR", {0.75, 1.5}), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"SI; too",
       {at, Sd({2, 1, 4, 12, 7, 4148}), I("SI"), Lb("A")},
       {Text("A", " face=sans,proportional")}},
      {"a font after SR sizes them again",
       {at, I("SR", {1, 2}), Sd({2, 1, 4, 12, 7, 4148}), Lb("A")},
       {univers12}},
      {"the next label starts a nominal cell on per character",
       {at, Sd({2, 1, 4, 12, 7, 4148}), Lb("AB"), Lb("C")},
       {"text 1000,1000 'AB' h=118.533 w=127 run=1,0 slant=0 left bottom face=sans,proportional",
        "text 1254,1000 'C' h=118.533 w=127 run=1,0 slant=0 left bottom face=sans,proportional"}},
      {"lines step by twice the capitals",
       {at, Sd({2, 1, 4, 12, 7, 4148}), Lb("A\r\nB")},
       {univers12,
        "text 1000,762.933 'B' h=118.533 w=127 run=1,0 slant=0 left bottom "
        "face=sans,proportional"}},
  });
}

// A definition is applied pair by pair: in the last check the trailing 9 has no value, yet the
// set, spacing and typeface before it take effect.
TEST(StandardInterpreterFonts, MalformedDefinitions) {
  struct ErrorCase {
    const char* name;
    Command command;
    int error;
  };
  const ErrorCase cases[] = {
      {"a kind without its value", Sd({1, 277, 2}), 2},
      {"a kind that does not exist", Sd({9, 1}), 3},
      {"a well-formed definition", Sd({1, 277, 2, 1, 4, 12, 7, 4148}), 0},
  };
  // Each definition gets a new interpreter, so an error number left by one case cannot show up in
  // the next.
  for (const ErrorCase& c : cases) {
    RecordingSink sink;
    Interpreter interpreter(sink);
    interpreter.Execute(c.command);
    // A missing value reports 2, an unknown kind 3, and a good definition leaves 0. EXPECT_EQ does
    // not stop the loop, so the name is what tells failing cases apart.
    EXPECT_EQ(interpreter.State().error, c.error) << c.name;
  }
  // What was well formed still counts.
  EXPECT_EQ(Sent({I("PA", {1000, 1000}), Sd({1, 277, 2, 1, 7, 4148, 9}), Lb("\xF6")}),
            (Ops{Text(kEmDash, " face=sans,proportional")}));
}

}  // namespace
}  // namespace hpgl::standard
