/*
 * Stores each drawing call as a tag plus values in flat vectors, and later walks the tags to make
 * the same calls on another sink. Begin reserves room in all the vectors and writes the tag before
 * a method appends its values, so an operation is stored whole or the recording is dropped.
 * Nothing in the data marks where an operation's values end: the recording methods and ReplayRuns
 * must agree on how many points, numbers and counts a tag owns, and in what order. Reach and the
 * remembered path end shape the runs that a replay with a box can skip.
 */
#include "hpgl/compact_recording.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hpgl {

namespace {

// Capacity is counted, not size, because the limit is on memory held, filled or not.
template <typename Stream>
std::size_t Reserved(const Stream& stream) {
  return stream.capacity() * sizeof(typename Stream::value_type);
}

// Grows a stream for `more` elements, doubling as a vector does but never
// past `room(its own bytes)` bytes. False when even `more` does not fit.
template <typename Stream, typename Room>
bool Grow(Stream& stream, std::size_t more, const Room& room) {
  // With 4 of 4 elements used and 1 more wanted, this reserves max(8, 5) = 8, or fewer if the room
  // ends sooner.
  if (more <= stream.capacity() - stream.size()) return true;
  const std::size_t most = room(Reserved(stream)) / sizeof(typename Stream::value_type);
  // The first test keeps most - more from wrapping below zero in the second.
  if (more > most || stream.size() > most - more) return false;
  stream.reserve(std::min(std::max(2 * stream.capacity(), stream.size() + more), most));
  return true;
}

// Red goes in the low byte: r 1, g 2, b 3 gives 0x030201. UnpackColor relies on its narrowing
// casts to drop the higher bytes.
std::uint32_t PackColor(Color c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16;
}

Color UnpackColor(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

// The family keeps the low 8 bits and the flags take bits 8, 9 and 10, so a family value must stay
// below 256. UnpackFace uses the same masks.
std::uint32_t PackFace(const TextFace& f) {
  return static_cast<std::uint32_t>(f.family) | (f.proportional ? 0x100u : 0) |
         (f.italic ? 0x200u : 0) | (f.bold ? 0x400u : 0);
}

TextFace UnpackFace(std::uint32_t v) {
  TextFace f;
  f.family = static_cast<TextFace::Family>(v & 0xFF);
  f.proportional = (v & 0x100) != 0;
  f.italic = (v & 0x200) != 0;
  f.bold = (v & 0x400) != 0;
  return f;
}

}  // namespace

std::size_t CompactRecording::Bytes() const {
  return Reserved(tags_) + Reserved(points_) + Reserved(numbers_) + Reserved(counts_) +
         Reserved(text_) + Reserved(runs_);
}

void CompactRecording::ExpectInput(std::size_t inputBytes) {
  if (overflowed_) return;
  // At 8 bytes per point, an input of 80000 bytes asks for 10000 points, cut down if they would
  // fill more than half the limit. The other half is left for tags and the remaining streams.
  const std::size_t points = std::min(inputBytes / kInputBytesPerPoint, limit_ / 2 / sizeof(Point));
  if (points > points_.capacity()) points_.reserve(points);
}

bool CompactRecording::Begin(Tag tag, std::size_t points, std::size_t numbers, std::size_t counts,
                             std::size_t textBytes, bool newRun) {
  if (overflowed_) return false;
  // The first operation opens a run whatever it is, so Reach has a run to grow and the first run
  // starts at tag 0.
  newRun = newRun || runs_.empty();
  // Each stream may take what the others leave of the limit.
  const auto room = [&](std::size_t own) {
    // The stream's own bytes are taken out of the total because growing replaces its storage: what
    // it may have is the limit less the others, not less itself.
    const std::size_t others = Bytes() - own;
    return limit_ > others ? limit_ - others : 0;
  };
  // Every size is written down as a count.
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
  // All room is made before anything is written. A stream grown before a later one fails needs no
  // undoing, since the failure drops them all. The tag count is bounded too, because a run stores
  // its first tag's index in 32 bits.
  const bool fits =
      std::max({points, numbers, counts, textBytes}) <= kMaxCount && tags_.size() < kMaxCount &&
      Grow(runs_, newRun ? 1 : 0, room) && Grow(tags_, 1, room) && Grow(points_, points, room) &&
      Grow(numbers_, numbers, room) && Grow(counts_, counts, room) && Grow(text_, textBytes, room);
  if (!fits) {
    overflowed_ = true;
    // Swapped out, so that their memory goes too.
    std::vector<Tag>().swap(tags_);
    std::vector<Point>().swap(points_);
    std::vector<double>().swap(numbers_);
    std::vector<std::uint32_t>().swap(counts_);
    std::vector<char>().swap(text_);
    std::vector<Run>().swap(runs_);
    return false;
  }
  if (newRun) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The box starts inside out, so the first point reached sets all four sides, and a run that
    // draws nothing meets no finite box. The index is taken before the tag is pushed and so names
    // this operation.
    runs_.push_back({static_cast<std::uint32_t>(tags_.size()), kInf, kInf, -kInf, -kInf});
  }
  tags_.push_back(tag);
  return true;
}

// Call this only after Begin has succeeded, as it needs a run to exist.
void CompactRecording::Reach(Point at, double reach) {
  Run& run = runs_.back();
  // Not a number reaches everywhere.
  if (!(reach >= 0) || std::isnan(at.x) || std::isnan(at.y)) reach = HUGE_VAL;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The cast rounds to the nearest float, which may lie above v. 0.1 becomes about 0.1000000015,
  // so the next float below is taken instead; otherwise the box could miss a sliver of the
  // drawing. The function up mirrors this for the far sides.
  const auto down = [&](double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) <= v ? f : std::nextafter(f, -kInf);
  };
  const auto up = [&](double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) >= v ? f : std::nextafter(f, kInf);
  };
  run.x1 = std::min(run.x1, down(at.x - reach));
  run.y1 = std::min(run.y1, down(at.y - reach));
  run.x2 = std::max(run.x2, up(at.x + reach));
  run.y2 = std::max(run.y2, up(at.y + reach));
}

void CompactRecording::SetPenColor(Color color) {
  if (Begin(Tag::kColor, 0, 0, 1, 0)) counts_.push_back(PackColor(color));
}

void CompactRecording::SetPenWidth(double width) {
  if (!Begin(Tag::kWidth, 0, 1, 0, 0)) return;
  numbers_.push_back(width);
  // Kept as a positive half width for the points that come later; boxes already grown are not
  // revisited.
  halfWidth_ = std::fabs(width) / 2;
}

void CompactRecording::SetDash(const Dash& dash) {
  // The lengths go among the numbers; the two counts are the kind and how many lengths to read
  // back.
  if (!Begin(Tag::kDash, 0, dash.lengths.size(), 2, 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(dash.kind));
  counts_.push_back(static_cast<std::uint32_t>(dash.lengths.size()));
  numbers_.insert(numbers_.end(), dash.lengths.begin(), dash.lengths.end());
}

void CompactRecording::MoveTo(Point to) {
  // A move to where the path ends runs the path on.
  const bool newPath = pathEnd_ == PathEnd::kNone || (pathEnd_ == PathEnd::kAt && !(to == last_));
  if (!Begin(Tag::kMove, 1, 0, 0, 0, newPath)) return;
  points_.push_back(to);
  Reach(to, halfWidth_);
  pathEnd_ = PathEnd::kAt;
  last_ = to;
}

void CompactRecording::LineTo(Point to) {
  if (!Begin(Tag::kLine, 1, 0, 0, 0)) return;
  points_.push_back(to);
  Reach(to, halfWidth_);
  pathEnd_ = PathEnd::kAt;
  last_ = to;
}

void CompactRecording::Polyline(std::span<const Point> points) {
  if (!Begin(Tag::kPolyline, points.size(), 0, 1, 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(points.size()));
  points_.insert(points_.end(), points.begin(), points.end());
  for (const Point& p : points) Reach(p, halfWidth_);
  // An empty polyline is still recorded, but leaves the path end where it was.
  if (!points.empty()) {
    pathEnd_ = PathEnd::kAt;
    last_ = points.back();
  }
}

void CompactRecording::Dot(Point at) {
  if (!Begin(Tag::kDot, 1, 0, 0, 0)) return;
  points_.push_back(at);
  Reach(at, halfWidth_);
  pathEnd_ = PathEnd::kAt;
  last_ = at;
}

void CompactRecording::FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) {
  std::size_t points = 0;
  // Begin needs the total over all rings before any ring is copied.
  for (const auto& ring : rings) points += ring.size();
  if (!Begin(Tag::kFill, points, 0, 2 + rings.size(), 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(rule));
  counts_.push_back(static_cast<std::uint32_t>(rings.size()));
  for (const auto& ring : rings) {
    counts_.push_back(static_cast<std::uint32_t>(ring.size()));
    points_.insert(points_.end(), ring.begin(), ring.end());
    // A fill has no pen outline, so its points are not grown, and the path end stays as it was.
    for (const Point& p : ring) Reach(p, 0);
  }
}

void CompactRecording::HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                                    const Hatch& hatch) {
  std::size_t points = 0;
  for (const auto& ring : rings) points += ring.size();
  // The extra point is the anchor, stored after the rings' points, where the replay expects it. It
  // does not grow the box, since it only positions the lines.
  if (!Begin(Tag::kHatch, points + 1, 2, 2 + rings.size(), 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(rule));
  counts_.push_back(static_cast<std::uint32_t>(rings.size()));
  for (const auto& ring : rings) {
    counts_.push_back(static_cast<std::uint32_t>(ring.size()));
    points_.insert(points_.end(), ring.begin(), ring.end());
    // Hatch lines are lines of the pen, inside the rings.
    for (const Point& p : ring) Reach(p, halfWidth_);
  }
  points_.push_back(hatch.anchor);
  numbers_.insert(numbers_.end(), {hatch.spacing, hatch.angleDegrees});
  pathEnd_ = PathEnd::kUnknown;
}

void CompactRecording::Text(Point at, const std::string& utf8, const TextStyle& style) {
  if (!Begin(Tag::kText, 1, 5, 4, utf8.size())) return;
  points_.push_back(at);
  numbers_.insert(numbers_.end(),
                  {style.height, style.cellWidth, style.runX, style.runY, style.slant});
  counts_.insert(counts_.end(), {static_cast<std::uint32_t>(style.hAlign),
                                 static_cast<std::uint32_t>(style.vAlign), PackFace(style.face),
                                 static_cast<std::uint32_t>(utf8.size())});
  text_.insert(text_.end(), utf8.begin(), utf8.end());
  // However it is turned, slanted and aligned, a label stays within twice
  // its cells' and height's length of its anchor.
  const double cell = std::max(std::fabs(style.cellWidth), 2 * std::fabs(style.height));
  // The length in bytes is at least the number of characters in UTF-8, so it errs on the large
  // side. Three bytes at height 10 with cell width 0 and no slant take a cell of 20 and reach 2 *
  // (3 * 20 + 10) = 140.
  Reach(at, 2 * (static_cast<double>(utf8.size()) * cell + std::fabs(style.height)) *
                (1 + std::fabs(style.slant)));
}

void CompactRecording::EndPage() {
  // The page end is the first operation of its own run, and the next MoveTo opens another.
  if (Begin(Tag::kEndPage, 0, 0, 0, 0, true)) pathEnd_ = PathEnd::kNone;
}

void CompactRecording::Replay(Sink& out) const { ReplayRuns(out, nullptr); }

void CompactRecording::Replay(Sink& out, const Bounds& visible) const { ReplayRuns(out, &visible); }

// Four cursors move through the streams together. An operation that is not sent must still advance
// them by all it owns, or everything after it is read from the wrong place.
void CompactRecording::ReplayRuns(Sink& out, const Bounds* visible) const {
  const Point* point = points_.data();
  const double* number = numbers_.data();
  const std::uint32_t* count = counts_.data();
  const char* text = text_.data();
  // Reused for every fill and every label.
  std::vector<std::vector<Point>> rings;
  std::string label;
  Dash dash;
  const auto meets = [&](const Run& run) {
    // Boxes that only touch count as meeting.
    return run.x1 <= visible->x2 && run.x2 >= visible->x1 && run.y1 <= visible->y2 &&
           run.y2 >= visible->y1;
  };
  std::size_t nextRun = 0;
  bool draw = true;   // the run in progress is sent whole
  bool first = true;  // the operation begins its run
  const auto readRings = [&](bool keep) {
    const std::uint32_t n = *count++;
    // Resizing to the same count keeps the inner vectors' memory for the next polygon; a skipped
    // polygon empties the list but still steps over its points below.
    rings.resize(keep ? n : 0);
    for (std::uint32_t r = 0; r < n; ++r) {
      const std::uint32_t size = *count++;
      if (keep) rings[r].assign(point, point + size);
      point += size;
    }
  };
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    // Runs are stored in tag order and an operation opens at most one, so a single index is
    // enough. Without a box this is never entered and draw stays true.
    if (visible != nullptr && nextRun < runs_.size() && runs_[nextRun].firstTag == i) {
      draw = meets(runs_[nextRun++]);
      first = true;
    }
    switch (tags_[i]) {
      case Tag::kColor: out.SetPenColor(UnpackColor(*count++)); break;
      case Tag::kWidth: out.SetPenWidth(*number++); break;
      case Tag::kDash: {
        dash.kind = static_cast<Dash::Kind>(*count++);
        const std::uint32_t n = *count++;
        dash.lengths.assign(number, number + n);
        number += n;
        out.SetDash(dash);
        break;
      }
      case Tag::kMove: {
        const Point to = *point++;
        // In a skipped run only a move that opens it is sent; later moves, which continue the same
        // path, are dropped with its lines.
        if (draw || first) out.MoveTo(to);
        break;
      }
      case Tag::kLine: {
        const Point to = *point++;
        if (draw) out.LineTo(to);
        break;
      }
      case Tag::kPolyline: {
        const std::uint32_t n = *count++;
        // The span points straight into the recording, so no points are copied.
        if (draw) out.Polyline({point, n});
        point += n;
        break;
      }
      case Tag::kDot: {
        const Point at = *point++;
        if (draw) out.Dot(at);
        break;
      }
      case Tag::kFill: {
        const auto rule = static_cast<FillRule>(*count++);
        readRings(draw);
        if (draw) out.FillPolygon(rings, rule);
        break;
      }
      case Tag::kHatch: {
        const auto rule = static_cast<FillRule>(*count++);
        readRings(draw);
        // The rings have been read by now, so the point cursor stands on the anchor.
        const Hatch hatch{number[0], number[1], *point++};
        number += 2;
        if (draw) out.HatchPolygon(rings, rule, hatch);
        break;
      }
      case Tag::kText: {
        const Point at = *point++;
        // Read even for a skipped label, because the text cursor must pass its bytes.
        const std::uint32_t bytes = count[3];
        if (draw) {
          TextStyle style;
          style.height = number[0];
          style.cellWidth = number[1];
          style.runX = number[2];
          style.runY = number[3];
          style.slant = number[4];
          style.hAlign = static_cast<HAlign>(count[0]);
          style.vAlign = static_cast<VAlign>(count[1]);
          style.face = UnpackFace(count[2]);
          label.assign(text, bytes);
          out.Text(at, label, style);
        }
        number += 5;
        count += 4;
        text += bytes;
        break;
      }
      case Tag::kEndPage: out.EndPage(); break;
    }
    first = false;
  }
}

}  // namespace hpgl
