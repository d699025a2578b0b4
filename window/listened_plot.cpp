#include "window/listened_plot.h"

#include "hpgl/dialect_detect.h"
#include "hpgl/standard_answers.h"

namespace {

constexpr int MarkerFirst = 0x53;
constexpr int MarkerSecond = 0x50;
constexpr int MarkerLast = 0x0D;

// A head is looked at again for the dialect only after it has grown this
// much, so that a stream of page ends cannot make the looks add up.
constexpr std::size_t HeadLookStep = 256;

}  // namespace

ListenedPlot::ListenedPlot(TDialect Dialect, bool Answer) : dialect_(Dialect), answer_(Answer) {
  Restart();
}

ListenedPlot::~ListenedPlot() = default;

void ListenedPlot::Restart() {
  previous_ = beforePrevious_ = 0;
  standard_ = dialect_ == TDialect::Standard;
  head_.clear();
  headLooked_ = 0;
  pageEnds_.ended = false;
  reader_.reset();
  interpreter_.reset();
  if (dialect_ == TDialect::Plotix) return;
  interpreter_ = std::make_unique<hpgl::standard::Interpreter>(pageEnds_);
  reader_ = std::make_unique<hpgl::standard::Reader>(
      [this](const hpgl::standard::Command& command) { Record(command); });
}

ListenedPlot::End ListenedPlot::Take(std::uint8_t byte, std::string& answers) {
  const bool marker =
      byte == MarkerLast && previous_ == MarkerSecond && beforePrevious_ == MarkerFirst;
  beforePrevious_ = previous_;
  previous_ = byte;
  if (!reader_) return marker ? End::kAfter : End::kNone;

  if (dialect_ == TDialect::Auto && !standard_ && head_.size() < hpgl::kDialectHeadBytes)
    head_.push_back(byte);
  byte_ = byte;
  end_ = End::kNone;
  answers_ = &answers;
  reader_->Feed(std::span<const std::uint8_t>(&byte, 1));
  answers_ = nullptr;
  if (end_ != End::kNone) return end_;
  if (marker && !standard_ && !HeadLooksStandard()) return End::kAfter;
  return End::kNone;
}

void ListenedPlot::Record(const hpgl::standard::Command& command) {
  // A page ended before this byte: what follows belongs to the next plot,
  // which reads it afresh.
  if (end_ != End::kNone) return;
  if (!standard_ && hpgl::standard::IsAnsweredQuery(command)) standard_ = true;
  interpreter_->Execute(command);
  if (answer_ && standard_ && answers_ != nullptr) {
    if (auto answer = hpgl::standard::AnswerQuery(command, *interpreter_)) *answers_ += *answer;
  }
  if (!pageEnds_.ended) return;
  pageEnds_.ended = false;
  if (!standard_ && !HeadLooksStandard()) return;
  const bool ownEnd = command.kind == hpgl::standard::Command::kPlotStart || byte_ == ';';
  end_ = ownEnd ? End::kAfter : End::kBefore;
}

bool ListenedPlot::HeadLooksStandard() {
  if (standard_) return true;
  const bool grown = head_.size() >= headLooked_ + HeadLookStep;
  const bool filled = head_.size() >= hpgl::kDialectHeadBytes && headLooked_ < head_.size();
  if (headLooked_ != 0 && !grown && !filled) return false;
  headLooked_ = head_.size();
  standard_ = hpgl::LooksStandard(head_);
  return standard_;
}
