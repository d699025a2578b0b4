/*
 * Judges from the start of a file whether it is standard HP-GL. The bytes run through the standard
 * reader, whose callback raises one flag at a telling instruction; feeding then stops, and the
 * reader's notes are weighed last. Nothing clears the flag once it is set, so a later test can add
 * a sign but not take one back.
 */
#include "hpgl/dialect_detect.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "hpgl/standard_reader.h"

namespace hpgl {

namespace {

// The instructions of the standard language that files carry, beyond the
// eight of the instrument's dialect (IN SP PU PD PA LT DT LB).
constexpr const char* kStandardOnly[] = {
    "AA", "AC", "AD", "AF", "AH", "AP", "AR", "AT", "BR", "BZ", "CC", "CM", "BL", "BP", "CA",
    "CF", "CI", "CO", "CP", "CR", "CS", "CT", "CV", "DC", "DF", "DI", "DL", "DP", "DR", "DS",
    "DV", "EA", "EC", "EP", "ER", "ES", "EW", "FI", "FN", "FP", "FR", "FS", "FT", "GC", "GM",
    "GP", "IM", "IP", "IR", "IV", "IW", "KY", "LA", "LM", "LO", "MC", "MG", "MT", "NP", "NR",
    "OA", "OC", "OD", "OE", "OF", "OG", "OH", "OI", "OK", "OL", "OO", "OP", "OS", "OT", "OW",
    "PB", "PC", "PE", "PG", "PM", "PR", "PS", "PT", "PW", "QL", "RA", "RF", "RO", "RP", "RR",
    "RT", "SA", "SB", "SC", "SD", "SG", "SI", "SL", "SM", "SR", "SS", "ST", "SV", "TD", "TL",
    "TR", "UC", "UF", "UL", "VS", "WD", "WG", "WU", "XT", "YT",
};
constexpr const char* kInstrumentDialect[] = {"IN", "SP", "PU", "PD", "PA", "LT", "DT", "LB"};

// Compares two characters only. An empty name matches nothing: its terminator differs from every
// first letter, and the second character is then not read.
template <std::size_t N>
bool Among(const char* const (&names)[N], const char* name) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* n) { return n[0] == name[0] && n[1] == name[1]; });
}

bool HasParameters(const standard::Command& c) {
  return !c.numbers.empty() || !c.text.empty() || !c.steps.empty();
}

}  // namespace

bool LooksStandard(std::span<const std::uint8_t> head) {
  head = head.first(std::min(head.size(), kDialectHeadBytes));
  bool standard = false;
  standard::Reader reader([&](const standard::Command& c) {
    if (c.kind != standard::Command::kInstruction) return;
    const char* name = c.name.c_str();
    if ((c.name == "PU" || c.name == "PD") && !c.numbers.empty()) standard = true;
    if (Among(kStandardOnly, name) && HasParameters(c)) standard = true;
    if ((c.name == "LB" || c.name == "BL") && c.text.find_first_of("\r\n") != std::string::npos)
      standard = true;
  });
  // Fed in blocks so that the reading stops once it is decided.
  constexpr std::size_t kBlock = 4096;
  // The callback sets `standard` during Feed, so the block holding the deciding instruction is the
  // last one fed.
  for (std::size_t at = 0; at < head.size() && !standard; at += kBlock)
    reader.Feed(head.subspan(at, std::min(kBlock, head.size() - at)));
  if (!standard) reader.Finish();

  const standard::ReadingNotes& notes = reader.Notes();
  if (notes.envelopeFirst || notes.languageSwitch) standard = true;
  int lowerCaseInstructions = 0;
  // Index i is 26 * first + second, with A as 0: SP is 18 * 26 + 15 = 483, and 483 / 26 and 483 %
  // 26 give back S and P. A bit holds presence, not frequency, so a repeated `sp` counts once.
  for (std::size_t i = 0; i < notes.lowerCaseMnemonics.size(); ++i) {
    if (!notes.lowerCaseMnemonics.test(i)) continue;
    const char name[3] = {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
    if (Among(kStandardOnly, name) || Among(kInstrumentDialect, name)) ++lowerCaseInstructions;
  }
  return standard || lowerCaseInstructions >= 2;
}

}  // namespace hpgl
