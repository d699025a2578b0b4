// The compact recording: what it replays is what the interpreter sent, in
// order and value, and its memory stays within its limit.
#include "hpgl/compact_recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hpgl/recording_sink.h"
#include "hpgl/standard_interpreter.h"
#include "hpgl/standard_reader.h"

namespace hpgl {
namespace {

// Writes a Polyline down as one operation (the tests' recorder would spell
// it as LineTos), so that a replay that split or merged them shows.
class PolylineRecordingSink : public RecordingSink {
 public:
  void Polyline(std::span<const Point> points) override {
    std::string text = "polyline";
    for (const Point& p : points) text += " " + At(p);
    ops.push_back(text);
  }
};

// Three pages: pens, widths and dash patterns changing on each, a polygon
// filled by either rule, hatching, a circle, labels turned and centred, dots.
const char kPlot[] =
    "IN;SP1;PW.5;LT2,3;PU0,0;PD4000,0,4000,3000;PU;SP2;LT;PA1000,1000;"
    "PM0;PD2000,1000,2000,2000;PM1;PU1200,1200;PD1800,1200,1800,1800;PM2;FP;FP1;EP;"
    "SI.3,.5;DI1,1;LBHELLO\003;PG;"
    "SP3;LT4;PA500,500;PD5000,500;CI800;PU6000,1000;LO5;DI;LBPAGE 2\003;RA7000,2000;"
    "FT3,100,45;WG500,0,90;PG;"
    "WU0;PW.1;SP4;LT-2;PU0,0;PD300,300;PD300,300;LT;PU;PA2000,2000;PD;PA2000,2000;"
    "SR2,4;ES.5;LBlabel\rnext\003;PU;";

void Interpret(const std::string& bytes, Sink& sink) {
  standard::Interpreter interpreter(sink);
  standard::Reader reader([&](const standard::Command& c) { interpreter.Execute(c); });
  reader.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  reader.Finish();
  interpreter.Finish();
}

TEST(CompactRecording, ReplaysWhatTheInterpreterSentAcrossPages) {
  PolylineRecordingSink direct, replayed;
  Interpret(kPlot, direct);
  CompactRecording recording(std::size_t{1} << 20);
  Interpret(kPlot, recording);
  ASSERT_FALSE(recording.Overflowed());
  recording.Replay(replayed);
  EXPECT_EQ(replayed.ops, direct.ops);
  // The fixture holds what it is meant to, so the comparison covers it.
  const std::string all = direct.Joined();
  for (const char* op : {"polyline", "fill evenodd", "fill nonzero", "dot ", "text ", "'HELLO'",
                         "'PAGE 2'", "center middle", "dash 2", "dash solid", "width 4",
                         "color 255,0,0", "color 0,255,0", "page"}) {
    EXPECT_NE(all.find(op), std::string::npos) << op;
  }
  // Replays again, the same.
  PolylineRecordingSink again;
  recording.Replay(again);
  EXPECT_EQ(again.ops, direct.ops);
}

TEST(CompactRecording, KeepsValuesExactly) {
  const Point odd{0.1 + 0.2, -std::numeric_limits<double>::denorm_min()};
  const double big = std::numeric_limits<double>::max();
  CompactRecording recording(4096);
  recording.SetPenColor({1, 2, 254});
  recording.SetPenWidth(1.0 / 3);
  recording.SetDash({Dash::kPattern, {0, 1e-9, big}});
  recording.SetDash({Dash::kDotted, {}});
  recording.MoveTo(odd);
  recording.Polyline({});
  const std::vector<std::vector<Point>> rings = {{odd, {big, 1}}, {}, {{2, 3}}};
  recording.FillPolygon(rings, FillRule::kNonZero);
  TextStyle style;
  style.height = 7.25;
  style.cellWidth = 1.0 / 7;
  style.runX = -0.6;
  style.runY = 0.8;
  style.slant = 0.01;
  style.hAlign = HAlign::kRight;
  style.vAlign = VAlign::kTop;
  style.face = {TextFace::kSerif, true, true, false};
  recording.Text(odd, std::string("a\0b\xE2\x96\xA1", 6), style);
  recording.Text(odd, "", TextStyle{});

  // Writes down each operation with every value exact.
  class ExactSink : public Sink {
   public:
    std::vector<std::string> ops;
    void SetPenColor(Color c) override { Add("color", {double(c.r), double(c.g), double(c.b)}); }
    void SetPenWidth(double w) override { Add("width", {w}); }
    void SetDash(const Dash& d) override {
      std::vector<double> v = d.lengths;
      v.insert(v.begin(), d.kind);
      Add("dash", v);
    }
    void MoveTo(Point p) override { Add("move", {p.x, p.y}); }
    void LineTo(Point p) override { Add("line", {p.x, p.y}); }
    void Polyline(std::span<const Point> points) override {
      std::vector<double> v;
      for (const Point& p : points) v.insert(v.end(), {p.x, p.y});
      Add("polyline", v);
    }
    void FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) override {
      std::vector<double> v = {double(rule)};
      for (const auto& ring : rings) {
        v.push_back(double(ring.size()));
        for (const Point& p : ring) v.insert(v.end(), {p.x, p.y});
      }
      Add("fill", v);
    }
    void Text(Point at, const std::string& utf8, const TextStyle& s) override {
      Add("text[" + utf8 + "]",
          {at.x, at.y, s.height, s.cellWidth, s.runX, s.runY, s.slant, double(s.hAlign),
           double(s.vAlign), double(s.face.family), double(s.face.proportional),
           double(s.face.italic), double(s.face.bold)});
    }

   private:
    void Add(std::string op, const std::vector<double>& values) {
      char buffer[40];
      for (double v : values) {
        std::snprintf(buffer, sizeof buffer, " %a", v);
        op += buffer;
      }
      ops.push_back(op);
    }
  };
  ExactSink sent, replayed;
  sent.SetPenColor({1, 2, 254});
  sent.SetPenWidth(1.0 / 3);
  sent.SetDash({Dash::kPattern, {0, 1e-9, big}});
  sent.SetDash({Dash::kDotted, {}});
  sent.MoveTo(odd);
  sent.Polyline({});
  sent.FillPolygon(rings, FillRule::kNonZero);
  sent.Text(odd, std::string("a\0b\xE2\x96\xA1", 6), style);
  sent.Text(odd, "", TextStyle{});
  recording.Replay(replayed);
  ASSERT_FALSE(recording.Overflowed());
  EXPECT_EQ(replayed.ops, sent.ops);
}

TEST(CompactRecording, StaysWithinItsLimitAndDropsWhatWouldPassIt) {
  struct Case {
    const char* name;
    std::size_t limit;
    bool overflows;
  };
  const Case cases[] = {
      {"nothing kept", 0, true},
      {"smaller than the plot", 512, true},
      {"room to spare", std::size_t{1} << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompactRecording recording(c.limit);
    Interpret(kPlot, recording);
    EXPECT_EQ(recording.Overflowed(), c.overflows);
    EXPECT_LE(recording.Bytes(), c.limit);
    PolylineRecordingSink replayed;
    recording.Replay(replayed);
    if (c.overflows) {
      EXPECT_EQ(recording.Bytes(), 0u);  // the memory is given back
      EXPECT_TRUE(replayed.ops.empty());
    } else {
      EXPECT_FALSE(replayed.ops.empty());
    }
  }

  // Grown an operation at a time, it never holds more than the limit, and
  // once dropped it keeps nothing, not even what would fit again.
  constexpr std::size_t kLimit = 100000;
  CompactRecording recording(kLimit);
  const std::vector<Point> line(1000, Point{1, 2});
  int kept = 0;
  while (!recording.Overflowed()) {
    recording.Polyline(line);
    recording.Text({0, 0}, std::string(300, 'x'), TextStyle{});
    ASSERT_LE(recording.Bytes(), kLimit);
    ++kept;
  }
  EXPECT_GE(kept, 3);  // about 16 KB a turn
  recording.EndPage();
  EXPECT_EQ(recording.Bytes(), 0u);
  PolylineRecordingSink replayed;
  recording.Replay(replayed);
  EXPECT_TRUE(replayed.ops.empty());
}

// Room made ahead for an input's points stays within half the limit, keeps
// the recording within its limit, and changes nothing that is replayed; a
// plot that fits without it fits with it.
TEST(CompactRecording, RoomMadeAheadStaysWithinTheLimitAndChangesNothing) {
  PolylineRecordingSink plain;
  {
    CompactRecording recording(std::size_t{1} << 20);
    Interpret(kPlot, recording);
    recording.Replay(plain);
  }
  struct Case {
    const char* name;
    std::size_t limit;
    std::size_t inputBytes;
  };
  const Case cases[] = {
      {"an input of the plot's size", std::size_t{1} << 20, std::size_t{4} << 10},
      {"an input far larger than the limit", std::size_t{1} << 20, std::size_t{1} << 30},
      {"no room at all", 0, std::size_t{1} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompactRecording recording(c.limit);
    recording.ExpectInput(c.inputBytes);
    EXPECT_LE(recording.Bytes(), c.limit / 2);
    Interpret(kPlot, recording);
    EXPECT_LE(recording.Bytes(), c.limit);
    EXPECT_EQ(recording.Overflowed(), c.limit == 0);
    PolylineRecordingSink replayed;
    recording.Replay(replayed);
    if (c.limit > 0) {
      EXPECT_EQ(replayed.ops, plain.ops);
    }
  }
}

// A replay for a part of the plot leaves out the paths that cannot reach
// it, with the pen's width and the labels' length counted, and keeps the
// pen settings, the page ends and the move that begins each path left out.
TEST(CompactRecording, AReplayForABoxLeavesOutOnlyWhatCannotReachIt) {
  CompactRecording recording(std::size_t{1} << 20);
  recording.SetPenWidth(10);  // 5 each side of a line
  recording.SetPenColor({255, 0, 0});
  recording.MoveTo({0, 0});
  recording.LineTo({100, 0});
  recording.SetPenColor({0, 255, 0});
  recording.MoveTo({1000, 1000});
  recording.LineTo({1100, 1000});
  recording.SetDash({Dash::kPattern, {3, 2}});
  recording.MoveTo({1100, 1000});  // runs the path on
  recording.LineTo({1200, 1000});
  TextStyle style;
  style.height = 50;
  recording.MoveTo({3000, -3000});
  recording.Text({3000, -3000}, "ABCD", style);
  recording.EndPage();
  recording.SetPenWidth(0);
  recording.MoveTo({0, 0});
  recording.LineTo({10, 10});
  const std::vector<std::string> always = {"width 10", "color 255,0,0", "color 0,255,0",
                                           "dash 3,2", "page",          "width 0"};

  struct Case {
    const char* name;
    Bounds box;
    std::vector<std::string> sent, notSent;
  };
  const std::vector<Case> cases = {
      {"on the first line", {40, -1, 60, 1}, {"L 100,0"}, {"L 1100,1000", "text", "L 10,10"}},
      {"on the next page's line", {4, 4, 6, 6}, {"L 10,10", "L 100,0"}, {"L 1100,1000"}},
      {"within the first line's pen", {40, 4, 60, 6}, {"L 100,0"}, {"L 1100,1000"}},
      {"just beyond the first line's pen", {40, 6, 60, 8}, {"M 0,0"}, {"L 100,0", "L 10,10"}},
      {"on the dashed end of the second path",
       {1190, 990, 1210, 1010},
       {"M 1000,1000", "L 1100,1000", "L 1200,1000"},
       {"L 100,0", "L 10,10"}},
      {"where only the label's letters reach", {3300, -3010, 3310, -3000}, {"text"}, {"L 100,0"}},
      {"far from everything", {-9000, 8000, -8000, 9000}, {}, {"L", "text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    recording.Replay(sink, c.box);
    const std::string all = sink.Joined();
    for (const std::string& op : always) EXPECT_NE(all.find(op), std::string::npos) << op;
    for (const std::string& op : c.sent) EXPECT_NE(all.find(op), std::string::npos) << op;
    for (const std::string& op : c.notSent) EXPECT_EQ(all.find(op), std::string::npos) << op;
    // Every path left out still has its first move, so what follows starts
    // where it would.
    EXPECT_NE(all.find("M 1000,1000"), std::string::npos);
    EXPECT_NE(all.find("M 3000,-3000"), std::string::npos);
  }
  // A box holding everything replays everything.
  RecordingSink whole, all;
  recording.Replay(whole);
  recording.Replay(all, Bounds{-1e9, -1e9, 1e9, 1e9});
  EXPECT_EQ(all.ops, whole.ops);
}

}  // namespace
}  // namespace hpgl
