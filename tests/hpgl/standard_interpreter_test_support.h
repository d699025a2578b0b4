// Records made by hand for the standard interpreter, and what it sends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hpgl/recording_sink.h"
#include "hpgl/standard_command.h"
#include "hpgl/standard_interpreter.h"
#include "hpgl/standard_reader.h"

namespace hpgl::standard::test_support {

inline Command I(std::string name, std::vector<double> numbers = {}, std::string text = {}) {
  Command c;
  c.name = std::move(name);
  c.numbers = std::move(numbers);
  c.text = std::move(text);
  return c;
}

inline Command Lb(std::string text) { return I("LB", {}, std::move(text)); }

inline Command Pe(std::vector<PolylineStep> steps, bool continues = false) {
  Command c;
  c.name = "PE";
  c.steps = std::move(steps);
  c.continues = continues;
  return c;
}

inline PolylineStep Step(double x, double y, bool up = false, bool absolute = false) {
  PolylineStep s;
  s.x = x;
  s.y = y;
  s.penUp = up;
  s.absolute = absolute;
  return s;
}

inline PolylineStep PenStep(int pen) {
  PolylineStep s;
  s.kind = PolylineStep::kSelectPen;
  s.pen = pen;
  return s;
}

inline bool IsSetup(const std::string& op) {
  return op.rfind("color ", 0) == 0 || op.rfind("width ", 0) == 0 || op.rfind("dash ", 0) == 0;
}

// Runs the records through a fresh interpreter and finishes it; returns
// every operation, or with `drawingOnly` those that draw (no colour, width,
// dash). The page that Finish ends is left out: tests of page ends ask for
// it with `withFinalPage`.
inline std::vector<std::string> Sent(const std::vector<Command>& commands, bool drawingOnly = true,
                                     bool withFinalPage = false) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  for (const Command& c : commands) interpreter.Execute(c);
  interpreter.Finish();
  if (!withFinalPage && !sink.ops.empty() && sink.ops.back() == "page") sink.ops.pop_back();
  std::vector<std::string> ops;
  for (const std::string& op : sink.ops)
    if (!(drawingOnly && IsSetup(op))) ops.push_back(op);
  return ops;
}

// A file's bytes through the reader and a fresh interpreter: the drawing
// operations sent (no colour, width, dash unless `drawingOnly` is false),
// the final page left out. `state` receives the interpreter's state at the
// end.
inline std::vector<std::string> SentFrom(const std::string& file, bool drawingOnly = true,
                                         PageState* state = nullptr) {
  RecordingSink sink;
  Interpreter interpreter(sink);
  Reader reader([&](const Command& c) { interpreter.Execute(c); });
  reader.Feed({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  reader.Finish();
  interpreter.Finish();
  if (state != nullptr) *state = interpreter.State();
  if (!sink.ops.empty() && sink.ops.back() == "page") sink.ops.pop_back();
  std::vector<std::string> ops;
  for (const std::string& op : sink.ops)
    if (!(drawingOnly && IsSetup(op))) ops.push_back(op);
  return ops;
}

// A table row: the instructions and the operations they must send.
struct Case {
  const char* name;
  std::vector<Command> commands;
  std::vector<std::string> ops;
};

inline void ExpectCases(const std::vector<Case>& cases, bool drawingOnly = true) {
  for (const Case& c : cases) EXPECT_EQ(Sent(c.commands, drawingOnly), c.ops) << c.name;
}

}  // namespace hpgl::standard::test_support
