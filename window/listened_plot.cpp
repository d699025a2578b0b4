/*
 * Splits a byte stream into plots and collects the replies a plotter would send. Take passes each
 * byte through the device control and then the reader, whose callback Record runs the interpreter
 * and reports back through end_, while byte_ and answers_ carry the current byte and reply list
 * into it. Without a reader, only the end marker counts. Once standard_ is set, it holds until
 * Restart, which must run between plots.
 */
#include "window/listened_plot.h"

#include "hpgl/dialect_detect.h"
#include "hpgl/standard_answers.h"

#include <utility>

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

// again_ is left alone here: after kBefore, the repeated byte arrives only once this has run.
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

ListenedPlot::End ListenedPlot::Take(std::uint8_t byte, std::vector<std::string>& answers) {
  const bool marker =
      byte == MarkerLast && previous_ == MarkerSecond && beforePrevious_ == MarkerFirst;
  beforePrevious_ = previous_;
  previous_ = byte;
  if (!reader_) return marker ? End::kAfter : End::kNone;

  if (dialect_ == TDialect::Auto && !standard_ && head_.size() < hpgl::kDialectHeadBytes)
    head_.push_back(byte);
  bool hpgl = true;
  // A repeated byte skips the device control, which would otherwise act on it twice. It had
  // already been passed on to the reader, so hpgl stays true.
  if (!std::exchange(again_, false)) {
    std::vector<std::string> io;
    hpgl = device_.Take(byte, io);
    if (device_.TakeInstructionSeen()) standard_ = true;
    // With answers off, the device control still runs, since it decides which bytes reach the
    // reader.
    if (answer_) {
      for (std::string& answer : io) answers.push_back(std::move(answer));
    }
  }
  if (!hpgl) return End::kNone;  // the handshake's own byte
  byte_ = byte;
  end_ = End::kNone;
  answers_ = &answers;
  reader_->Feed(std::span<const std::uint8_t>(&byte, 1));
  if (end_ == End::kNone && (byte == '\r' || byte == '\n')) EndPendingQuery(answers);
  answers_ = nullptr;
  if (end_ == End::kBefore) again_ = true;
  if (end_ != End::kNone) return end_;
  if (marker && !standard_ && !HeadLooksStandard()) return End::kAfter;
  return End::kNone;
}

void ListenedPlot::Finish(std::vector<std::string>& answers) {
  if (!reader_) return;
  answers_ = &answers;
  EndPendingQuery(answers);
  answers_ = nullptr;
}

void ListenedPlot::EndPendingQuery(std::vector<std::string>& answers) {
  const std::string_view pending = reader_->Pending();
  if (pending.size() != 2 || pending[0] != 'O') return;
  hpgl::standard::Command query;
  query.name = std::string(pending);
  if (!hpgl::standard::IsAnsweredQuery(query)) return;
  answers_ = &answers;
  // Ending the instruction makes the reader call Record, which needs answers_ set by then.
  reader_->EndPending();
}

void ListenedPlot::Record(const hpgl::standard::Command& command) {
  // A page ended before this byte: what follows belongs to the next plot,
  // which reads it afresh.
  if (end_ != End::kNone) return;
  // Set before the answer test below, so the query that reveals a standard plot is itself
  // answered.
  if (!standard_ && hpgl::standard::IsAnsweredQuery(command)) standard_ = true;
  interpreter_->Execute(command);
  if (answer_ && standard_ && answers_ != nullptr) {
    if (auto answer = hpgl::standard::AnswerQuery(command, *interpreter_)) {
      // The plotter's terminator is the output mode's.
      if (!answer->empty() && answer->back() == '\r') answer->pop_back();
      device_.Output(*answer, *answers_);
    }
  }
  if (!pageEnds_.ended) return;
  // Cleared even when the page end is then ignored, or a later command would seem to end a page.
  pageEnds_.ended = false;
  if (!standard_ && !HeadLooksStandard()) return;
  // With "PG;" byte_ is ';', giving kAfter; with "PGIN;" the 'I' ends PG, giving kBefore.
  const bool ownEnd = command.kind == hpgl::standard::Command::kPlotStart || byte_ == ';';
  end_ = ownEnd ? End::kAfter : End::kBefore;
}

bool ListenedPlot::HeadLooksStandard() {
  if (standard_) return true;
  const bool grown = head_.size() >= headLooked_ + HeadLookStep;
  const bool filled = head_.size() >= hpgl::kDialectHeadBytes && headLooked_ < head_.size();
  // After a look at 100 bytes, the next waits for 356 or a full head; a full head is looked at
  // once.
  if (headLooked_ != 0 && !grown && !filled) return false;
  headLooked_ = head_.size();
  standard_ = hpgl::LooksStandard(head_);
  return standard_;
}
