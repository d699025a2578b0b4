// A sink that keeps every operation it is sent, compactly, so that they can
// be sent again, in the same order and with the same values, to another sink
// (Replay): an interpreter's drawing read from a file once and drawn later,
// after its pages have been measured.
//
// Storage is a few flat streams, not an object per operation: a tag byte per
// operation, the points one after another (a Polyline's points stay
// contiguous and are replayed as one span), the other numbers, the counts and
// small codes, and the labels' bytes. A LineTo costs 17 bytes, each point of
// a Polyline 16.
//
// It also cuts the operations into runs, each beginning where a sink that
// joins lines into paths (plot/canvas_sink.h) begins a new path whatever
// came before: at a MoveTo away from the last point drawn to, and at a
// page's end. Each run keeps the box that its drawing can reach (its points
// grown by half the pen's width, its labels by their length), so that a
// replay for a small part of the plot (a zoomed view) sends only the runs
// that meet that part (Replay with a box).
//
// The memory it may hold is capped: when the streams' reserved memory would
// pass `limitBytes`, the recording is dropped (its memory freed), later
// operations are not kept and Overflowed() is true; the caller then draws
// by interpreting its input again. A limit of 0 keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hpgl/bounds_sink.h"
#include "hpgl/sink.h"

namespace hpgl {

class CompactRecording : public Sink {
 public:
  explicit CompactRecording(std::size_t limitBytes) : limit_(limitBytes) {}

  // Makes room ahead for the drawing of an input of `inputBytes` bytes, so
  // that the points of a large one are not copied from smaller room to
  // larger as they come (each copy new memory to fault in): room for a
  // point per kInputBytesPerPoint bytes, within half the limit. Room is
  // memory only where it is filled, but Bytes() counts it.
  void ExpectInput(std::size_t inputBytes);
  // Input bytes per point drawn, at least, in the plots that draw most:
  // "PD1234,567;" or "1234,567," of a PA list.
  static constexpr std::size_t kInputBytesPerPoint = 8;

  // True once the recording was dropped for passing its limit.
  bool Overflowed() const { return overflowed_; }
  // The memory the streams hold now (their reserved capacity).
  std::size_t Bytes() const;
  // Sends every kept operation to `out` in the order it came. Nothing when
  // the recording overflowed.
  void Replay(Sink& out) const;
  // The same, leaving out the drawing of the runs whose box misses
  // `visible` (in the recorded units): their pen colours, widths, dashes and
  // page ends are still sent, and so is the MoveTo that begins each, so that
  // the pen, the pages and where the next path begins stay as a full replay
  // leaves them; their lines, dots, fills and labels are not sent.
  void Replay(Sink& out, const Bounds& visible) const;

  void SetPenColor(Color color) override;
  void SetPenWidth(double width) override;
  void SetDash(const Dash& dash) override;
  void MoveTo(Point to) override;
  void LineTo(Point to) override;
  void Polyline(std::span<const Point> points) override;
  void Dot(Point at) override;
  void FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) override;
  void HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                    const Hatch& hatch) override;
  void Text(Point at, const std::string& utf8, const TextStyle& style) override;
  void EndPage() override;

 private:
  enum class Tag : std::uint8_t {
    kColor,
    kWidth,
    kDash,
    kMove,
    kLine,
    kPolyline,
    kDot,
    kFill,
    kHatch,
    kText,
    kEndPage
  };

  // Makes room for one operation with so many points, numbers, counts and
  // label bytes, and writes its tag; with `newRun` (or as the first
  // operation) it begins a run. False, with the recording dropped, when
  // that would pass the limit (or it was dropped before).
  bool Begin(Tag tag, std::size_t points, std::size_t numbers, std::size_t counts,
             std::size_t textBytes, bool newRun = false);
  // Grows the box of the run in progress to hold `at`, `reach` around it.
  void Reach(Point at, double reach);
  void ReplayRuns(Sink& out, const Bounds* visible) const;

  // A run: its first operation, and its box (rounded outwards to floats,
  // empty while it draws nothing).
  struct Run {
    std::uint32_t firstTag;
    float x1, y1, x2, y2;
  };
  // Where the path of a joining sink ends after the operations so far.
  enum class PathEnd : std::uint8_t {
    kNone,     // no path: any MoveTo begins one
    kAt,       // at last_
    kUnknown,  // after a hatch, whose lines depend on the output's resolution
  };

  std::size_t limit_;
  bool overflowed_ = false;
  std::vector<Tag> tags_;
  std::vector<Point> points_;
  std::vector<double> numbers_;
  std::vector<std::uint32_t> counts_;  // sizes, colours, kinds, rules, alignments
  std::vector<char> text_;
  std::vector<Run> runs_;
  PathEnd pathEnd_ = PathEnd::kNone;
  Point last_;
  double halfWidth_ = 0;  // half the pen's width
};

}  // namespace hpgl
