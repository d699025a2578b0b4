#include "hpgl/compact_recording.h"

#include <algorithm>
#include <limits>

namespace hpgl {

namespace {

template <typename Stream>
std::size_t Reserved(const Stream& stream) {
  return stream.capacity() * sizeof(typename Stream::value_type);
}

// Grows a stream for `more` elements, doubling as a vector does but never
// past `room(its own bytes)` bytes. False when even `more` does not fit.
template <typename Stream, typename Room>
bool Grow(Stream& stream, std::size_t more, const Room& room) {
  if (more <= stream.capacity() - stream.size()) return true;
  const std::size_t most = room(Reserved(stream)) / sizeof(typename Stream::value_type);
  if (more > most || stream.size() > most - more) return false;
  stream.reserve(std::min(std::max(2 * stream.capacity(), stream.size() + more), most));
  return true;
}

std::uint32_t PackColor(Color c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16;
}

Color UnpackColor(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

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
         Reserved(text_);
}

bool CompactRecording::Begin(Tag tag, std::size_t points, std::size_t numbers, std::size_t counts,
                             std::size_t textBytes) {
  if (overflowed_) return false;
  // Each stream may take what the others leave of the limit.
  const auto room = [&](std::size_t own) {
    const std::size_t others = Bytes() - own;
    return limit_ > others ? limit_ - others : 0;
  };
  // Every size is written down as a count.
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
  const bool fits = std::max({points, numbers, counts, textBytes}) <= kMaxCount &&
                    Grow(tags_, 1, room) && Grow(points_, points, room) &&
                    Grow(numbers_, numbers, room) && Grow(counts_, counts, room) &&
                    Grow(text_, textBytes, room);
  if (!fits) {
    overflowed_ = true;
    // Swapped out, so that their memory goes too.
    std::vector<Tag>().swap(tags_);
    std::vector<Point>().swap(points_);
    std::vector<double>().swap(numbers_);
    std::vector<std::uint32_t>().swap(counts_);
    std::vector<char>().swap(text_);
    return false;
  }
  tags_.push_back(tag);
  return true;
}

void CompactRecording::SetPenColor(Color color) {
  if (Begin(Tag::kColor, 0, 0, 1, 0)) counts_.push_back(PackColor(color));
}

void CompactRecording::SetPenWidth(double width) {
  if (Begin(Tag::kWidth, 0, 1, 0, 0)) numbers_.push_back(width);
}

void CompactRecording::SetDash(const Dash& dash) {
  if (!Begin(Tag::kDash, 0, dash.lengths.size(), 2, 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(dash.kind));
  counts_.push_back(static_cast<std::uint32_t>(dash.lengths.size()));
  numbers_.insert(numbers_.end(), dash.lengths.begin(), dash.lengths.end());
}

void CompactRecording::MoveTo(Point to) {
  if (Begin(Tag::kMove, 1, 0, 0, 0)) points_.push_back(to);
}

void CompactRecording::LineTo(Point to) {
  if (Begin(Tag::kLine, 1, 0, 0, 0)) points_.push_back(to);
}

void CompactRecording::Polyline(std::span<const Point> points) {
  if (!Begin(Tag::kPolyline, points.size(), 0, 1, 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(points.size()));
  points_.insert(points_.end(), points.begin(), points.end());
}

void CompactRecording::Dot(Point at) {
  if (Begin(Tag::kDot, 1, 0, 0, 0)) points_.push_back(at);
}

void CompactRecording::FillPolygon(std::span<const std::vector<Point>> rings, FillRule rule) {
  std::size_t points = 0;
  for (const auto& ring : rings) points += ring.size();
  if (!Begin(Tag::kFill, points, 0, 2 + rings.size(), 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(rule));
  counts_.push_back(static_cast<std::uint32_t>(rings.size()));
  for (const auto& ring : rings) {
    counts_.push_back(static_cast<std::uint32_t>(ring.size()));
    points_.insert(points_.end(), ring.begin(), ring.end());
  }
}

void CompactRecording::HatchPolygon(std::span<const std::vector<Point>> rings, FillRule rule,
                                    const Hatch& hatch) {
  std::size_t points = 0;
  for (const auto& ring : rings) points += ring.size();
  if (!Begin(Tag::kHatch, points + 1, 2, 2 + rings.size(), 0)) return;
  counts_.push_back(static_cast<std::uint32_t>(rule));
  counts_.push_back(static_cast<std::uint32_t>(rings.size()));
  for (const auto& ring : rings) {
    counts_.push_back(static_cast<std::uint32_t>(ring.size()));
    points_.insert(points_.end(), ring.begin(), ring.end());
  }
  points_.push_back(hatch.anchor);
  numbers_.insert(numbers_.end(), {hatch.spacing, hatch.angleDegrees});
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
}

void CompactRecording::EndPage() { Begin(Tag::kEndPage, 0, 0, 0, 0); }

void CompactRecording::Replay(Sink& out) const {
  const Point* point = points_.data();
  const double* number = numbers_.data();
  const std::uint32_t* count = counts_.data();
  const char* text = text_.data();
  // Reused for every fill and every label.
  std::vector<std::vector<Point>> rings;
  std::string label;
  Dash dash;
  for (const Tag tag : tags_) {
    switch (tag) {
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
      case Tag::kMove: out.MoveTo(*point++); break;
      case Tag::kLine: out.LineTo(*point++); break;
      case Tag::kPolyline: {
        const std::uint32_t n = *count++;
        out.Polyline({point, n});
        point += n;
        break;
      }
      case Tag::kDot: out.Dot(*point++); break;
      case Tag::kFill: {
        const auto rule = static_cast<FillRule>(*count++);
        rings.resize(*count++);
        for (auto& ring : rings) {
          const std::uint32_t n = *count++;
          ring.assign(point, point + n);
          point += n;
        }
        out.FillPolygon(rings, rule);
        break;
      }
      case Tag::kHatch: {
        const auto rule = static_cast<FillRule>(*count++);
        rings.resize(*count++);
        for (auto& ring : rings) {
          const std::uint32_t n = *count++;
          ring.assign(point, point + n);
          point += n;
        }
        const Hatch hatch{number[0], number[1], *point++};
        number += 2;
        out.HatchPolygon(rings, rule, hatch);
        break;
      }
      case Tag::kText: {
        const Point at = *point++;
        TextStyle style;
        style.height = number[0];
        style.cellWidth = number[1];
        style.runX = number[2];
        style.runY = number[3];
        style.slant = number[4];
        number += 5;
        style.hAlign = static_cast<HAlign>(count[0]);
        style.vAlign = static_cast<VAlign>(count[1]);
        style.face = UnpackFace(count[2]);
        label.assign(text, count[3]);
        text += count[3];
        count += 4;
        out.Text(at, label, style);
        break;
      }
      case Tag::kEndPage: out.EndPage(); break;
    }
  }
}

}  // namespace hpgl
