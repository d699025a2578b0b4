// libFuzzer target for the settings file's parser and writer. For any text
// that reads without damage:
// - parse -> merge (the save's rewrite of that text) -> parse gives the same
//   settings, without damage, and the merged text merges to itself;
// - parse -> write a new file -> parse gives the same settings.
// For any text at all, a report quotes at most a bounded part of a line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/line_settings.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "line_settings_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TLineSettings parsed;
  int line = 0;
  AnsiString error;
  if (!ParseLineSettings(text, parsed, line, error)) {
    Check(line > 0, "damage without a line");
    Check(error.size() < 400, "a fault quotes too much");
    return 0;
  }
  const std::string merged = MergeLineSettings(text, parsed);
  TLineSettings again;
  Check(ParseLineSettings(merged, again, line, error), "the merged text is damaged");
  Check(again == parsed, "the merged text reads otherwise");
  Check(MergeLineSettings(merged, again) == merged, "merging again changes the text");

  TLineSettings fresh;
  Check(ParseLineSettings(FormatLineSettings(parsed), fresh, line, error), "a new file is damaged");
  Check(fresh == parsed, "a new file reads otherwise");
  return 0;
}
