// Listening: the port stays open and each plot the instrument sends becomes
// a file of its own, displayed as soon as its picture is drawn.
//
// Nothing here waits for the port or the user (only, a moment, for a plot's
// picture while the port brings nothing), and nothing here runs another
// handler: bytes are taken
// as they are queued, on the component's receive events and on a timer, at
// most a bounded amount per step so that a flood leaves room for the window;
// the timer also ends a plot after the silence setting and finds a port
// whose device went away. A stop asked for while a step runs (a dialog's
// loop inside it) is carried out when the step has ended, so every byte
// read is stored once and in order. Answers never wait for the line: one
// that finds the transmit queue full is held, sent by a later step, and
// dropped (and counted in the label) once it is older than the transmit
// time-out. A plot ends at
// the instrument's end marker ('S', 'P', carriage return), at a standard
// plot's page end, or after silence; a standard plot's output instructions
// are answered through the component's transmit path (listened_plot.h).
// Files follow the capture's rules: created exclusively on the plot's first
// byte under the capture's name (-N when taken), so no empty file is left;
// the next -N of the minute is remembered, so that many plots in one minute
// do not try every number from 1 again.
// Stored plots are drawn in turn on a thread of their own (listened_draw.h),
// one at a time and one a step: the step waits for a picture only while the
// port brings nothing, and a little, so that a small plot shows at once and
// a heavy one never holds up the bytes that follow; its picture is shown
// when it comes. A standard-looking plot while no dialect was ever
// chosen asks the display's question, without waiting for the answer:
// bytes go on being stored, and the drawing waits for the answer.
#include <algorithm>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "comm/comm_ports.h"
#include "comm/commx.h"
#include "comm/gpib_adapter.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/dialogs.h"
#include "plot/hpgl_renderer.h"
#include "settings/settings_texts.h"
#include "window/listened_plot.h"
#include "window/main_form.h"
#include "window/texts.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often an idle port is looked at: bytes whose receive event was missed
// and a device that went away are found within this time.
constexpr int IdleLookMs = 1000;
// The longest one step goes on taking bytes from the port before the
// window's other events (Escape, a close, a signal) get their turn.
constexpr auto kStepTime = std::chrono::milliseconds(50);
// At most this many answers wait for room in the transmit queue; more are
// dropped at once.
constexpr std::size_t kMaxHeldAnswers = 4096;
// At most this many stored plots wait to be drawn; older ones are not drawn.
constexpr std::size_t kMaxPlotsToDraw = 8;
// How long a step waits for the picture of a plot while the port brings
// nothing: a small plot is shown within its step, a heavy one when it comes.
constexpr auto kDrawWait = std::chrono::milliseconds(500);
// The messages of the listening's hidden window.
constexpr UINT kListenedDrawnMessage = WM_USER + 1;
constexpr UINT kQuestionAnsweredMessage = WM_USER + 2;

// Bytes that may follow a plot's end before the next plot (a line feed
// after the marker's carriage return or a page end's `;`, padding): they
// begin no plot.
bool IsTrailer(std::uint8_t byte) {
  return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\0';
}

}  // namespace

void TForm1::ListenClick(TComponent*) {
  if (FListening) {
    StopListening();
  } else {
    StartListening();
  }
}

void TForm1::StartListening() {
  if (FListening || FCapturing) return;
  FListenSettings = CaptureLineSettings();
  ConfigureCommX(FListenSettings);
  OpenCommX(FListenSettings);
  try {
    SetUpAdapter(FListenSettings);
  } catch (...) {
    CommX1->Close();
    comm_ports::DefineDevice(DevicePathPortNo, std::string());
    throw;
  }
  FListening = true;
  FListenStored = 0;
  FListenedPlot =
      std::make_unique<ListenedPlot>(FListenSettings.Dialect, FListenSettings.AnswerQueries);
  FAfterMarker = false;
  FHeldAnswers.clear();
  FAnswersDropped = 0;
  FListenNamePath.clear();
  FListenNextSuffix = 0;
  FListenStopAsked = false;
  FListenToDisplay.clear();
  FPlotsStored = 0;
  FLastPlotFile.clear();
  FListenDisplayFailure = nullptr;
  FListenItem->SetChecked(true);
  Button2->SetCaption(texts::Tr(texts::ListeningCaption));
  if (!FListenTimer) {
    FListenTimer = std::make_unique<TTimer>(nullptr);
    FListenTimer->OnTimer = [this](TComponent*) { ListenTick(); };
  }
  // The receive watcher waits until this handler returns, so the port must
  // not be closed in it: the bytes are taken on the timer, a millisecond
  // later, where a failure can end listening.
  CommX1->OnReceive() = [this](TComponent*, int) {
    if (FListenTimer->Interval() != 1) FListenTimer->SetInterval(1);
  };
  ArmListenTimer();
}

void TForm1::StopListening() {
  if (!FListening) return;
  if (FListenBusy) {
    // A dialog's loop inside a step: the step ends first, then stops.
    FListenStopAsked = true;
    return;
  }
  FListenStopAsked = false;
  FListenBusy = true;
  std::exception_ptr failure;
  try {
    ListenDrain();  // what has arrived belongs to the plot in progress
  } catch (...) {
    failure = std::current_exception();
  }
  if (FListening) {
    CloseListenPort();
    try {
      if (FListenStored > 0) EndListenPlot(true);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (!FListening) DisplayListenedPlot();
  FListenBusy = false;
  if (!failure) failure = std::exchange(FListenDisplayFailure, nullptr);
  if (failure) std::rethrow_exception(failure);
}

void TForm1::CloseListenPort() {
  FListening = false;
  // Answers still held go nowhere now.
  FAnswersDropped += static_cast<int>(FHeldAnswers.size());
  FHeldAnswers.clear();
  FListenTimer->SetEnabled(false);
  CommX1->OnReceive() = nullptr;
  CommX1->Close();
  comm_ports::DefineDevice(DevicePathPortNo, std::string());
  FListenItem->SetChecked(false);
  Button2->SetCaption(texts::Tr(texts::ReceiveCaption));
}

void TForm1::ArmListenTimer() {
  int wait = IdleLookMs;
  if (FListenStored > 0) {
    const auto quiet =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - FListenLastByte);
    wait = static_cast<int>(std::max<long long>(1, FListenSettings.SilenceMs - quiet.count()));
    wait = std::min(wait, IdleLookMs);
  }
  FListenTimer->SetInterval(wait);
  FListenTimer->SetEnabled(true);
}

void TForm1::ListenTick() {
  if (!FListening || FListenBusy) return;
  FListenBusy = true;
  struct StepEnd {
    TForm1* form;
    ~StepEnd() { form->FListenBusy = false; }
  } stepEnd{this};
  bool more = false;
  try {
    more = ListenDrain();
    if (FListening) {
      FlushHeldAnswers();
      if (FListenStored > 0 &&
          Clock::now() - FListenLastByte >= std::chrono::milliseconds(FListenSettings.SilenceMs)) {
        std::vector<std::string> answers;
        FListenedPlot->Finish(answers);
        for (const std::string& answer : answers) SendAnswer(answer);
        EndListenPlot(true);
      }
      // Drawn one a step, and only when the port has nothing more: drawing
      // never holds up the bytes of a stream.
      if (!more) DisplayListenedPlot();
    }
  } catch (...) {
    FListenBusy = false;
    if (FListening && FListenStopAsked) StopListening();
    throw;
  }
  FListenBusy = false;
  if (FListening && FListenStopAsked) {
    StopListening();
    return;
  }
  if (!FListening) return;
  ArmListenTimer();
  // A flood goes on at the next turn of the loop, after the window's events.
  if (more || (!FListenToDisplay.empty() && !FListenDraw && !FListenAsking))
    FListenTimer->SetInterval(1);
  if (FListenDisplayFailure) std::rethrow_exception(std::exchange(FListenDisplayFailure, nullptr));
}

void TForm1::SendAnswer(const std::string& Answer) {
  // Through a GPIB adapter each answer is a bus message of its own.
  const std::string bytes =
      FListenSettings.Adapter == gaNone ? Answer : GpibBusMessage(Answer);
  if (bytes.empty()) return;
  // In order: behind any answer already held.
  if (FHeldAnswers.empty() &&
      CommX1->WriteWithin(bytes.data(), static_cast<int>(bytes.size()), 0)) {
    return;
  }
  if (FHeldAnswers.size() >= kMaxHeldAnswers) {
    ++FAnswersDropped;
    ShowListenState();
    return;
  }
  FHeldAnswers.push_back(THeldAnswer{bytes, Clock::now()});
}

void TForm1::FlushHeldAnswers() {
  const int before = FAnswersDropped;
  const auto timeOut = std::chrono::milliseconds(CommX1->TimeOutTrans());
  while (!FHeldAnswers.empty()) {
    const THeldAnswer& held = FHeldAnswers.front();
    if (Clock::now() - held.made > timeOut) {
      ++FAnswersDropped;
    } else if (!CommX1->WriteWithin(held.bytes.data(), static_cast<int>(held.bytes.size()), 0)) {
      break;
    }
    FHeldAnswers.pop_front();
  }
  if (FAnswersDropped != before) ShowListenState();
}

bool TForm1::ListenDrain() {
  if (!FListening) return false;
  std::uint8_t buffer[4096];
  const auto deadline = Clock::now() + kStepTime;
  while (Clock::now() < deadline) {
    const int count = CommX1->ReadQueued(buffer, sizeof buffer);
    if (count == 0) return false;
    if (count < 0) {
      // The device went away: what is stored stays, and the capture's
      // message says where.
      const std::uint64_t stored = FListenStored;
      const AnsiString name = stored > 0 ? FListenFile.Name : AnsiString();
      FListenStored = 0;
      CloseListenPort();
      if (stored > 0) CloseFile(FListenFile);
      throw Exception(DeviceGoneMessage(stored, name));
    }
    try {
      StoreListenBytes(buffer, count);
    } catch (...) {
      // A file that cannot be written (a full disk) ends listening; the
      // bytes written before stay in it.
      const bool open = FListenStored > 0 || FListenFile.Descriptor >= 0;
      FListenStored = 0;
      CloseListenPort();
      if (open) {
        try {
          CloseFile(FListenFile);
        } catch (...) {
        }
      }
      throw;
    }
    FListenLastByte = Clock::now();
  }
  return true;
}

void TForm1::StoreListenBytes(const std::uint8_t* Bytes, int Count) {
  int start = 0;
  std::vector<std::string> answers;
  for (int i = 0; i < Count; ++i) {
    const std::uint8_t byte = Bytes[i];
    if (FListenStored == 0 && i == start) {
      if (FAfterMarker && IsTrailer(byte)) {
        ++start;
        continue;
      }
      FAfterMarker = false;
      const AnsiString path =
          AnsiString(texts::CaptureFolder) + MakeTimeStampName() + texts::CaptureExtension;
      if (path != FListenNamePath) {
        FListenNamePath = path;
        FListenNextSuffix = 0;
      }
      CreateCaptureFile(FListenFile, path, FListenNextSuffix);
    }
    const ListenedPlot::End end = FListenedPlot->Take(byte, answers);
    for (const std::string& answer : answers) SendAnswer(answer);
    answers.clear();
    if (end == ListenedPlot::End::kNone) continue;
    const int stop = end == ListenedPlot::End::kAfter ? i + 1 : i;
    std::size_t written = 0;
    try {
      BlockWrite(FListenFile, Bytes + start, static_cast<std::size_t>(stop - start), &written);
    } catch (...) {
      FListenStored += written;
      throw;
    }
    FListenStored += written;
    start = stop;
    EndListenPlot(true);
    if (end == ListenedPlot::End::kAfter) {
      FAfterMarker = true;
    } else {
      --i;  // the byte begins the next plot
    }
  }
  if (start < Count) {
    std::size_t written = 0;
    try {
      BlockWrite(FListenFile, Bytes + start, static_cast<std::size_t>(Count - start), &written);
    } catch (...) {
      FListenStored += written;
      throw;
    }
    FListenStored += written;
  }
}

void TForm1::EndListenPlot(bool Display) {
  const AnsiString name = FListenFile.Name;
  FListenStored = 0;
  if (FListenedPlot->Dialect() == FListenSettings.Dialect) {
    FListenedPlot->Restart();
  } else {
    // The question was answered during the plot: the next one is read in the
    // dialect chosen (only ever the instrument's before, which has no state
    // to carry over).
    FListenedPlot =
        std::make_unique<ListenedPlot>(FListenSettings.Dialect, FListenSettings.AnswerQueries);
  }
  CloseFile(FListenFile);
  ++FPlotsStored;
  FLastPlotFile = name;
  if (Display) {
    FListenToDisplay.push_back(name);
    // Of a long run of plots only the latest are drawn; all are stored.
    if (FListenToDisplay.size() > kMaxPlotsToDraw) FListenToDisplay.pop_front();
  }
  ShowListenState();
}

void TForm1::DisplayListenedPlot() {
  if (FListenToDisplay.empty() || FListenDraw || FListenAsking) return;
  const AnsiString name = FListenToDisplay.front();
  FListenToDisplay.pop_front();
  // A program asked to end stores and does not draw.
  if (Application->EndRequested() || PlotBitmap == nullptr) return;
  TListenedDraw::TJob job;
  job.FileName = name;
  try {
    job.Dialect = DisplaySettings().Dialect;
  } catch (...) {
    if (!FListenDisplayFailure) FListenDisplayFailure = std::current_exception();
    return;
  }
  job.AskDialect = !DialectEverChosen();
  job.Shown = std::make_unique<TBitmap>();
  job.Shown->Assign(PlotBitmap);
  job.PenCycle = PenCycle;
  job.OnStart = OnListenedDrawStart;
  FListenDrawnOver = {PenCycle, FPictureChanges};
  FListenDraw =
      std::make_unique<TListenedDraw>(std::move(job), FListenWindow, kListenedDrawnMessage);
  // No handler runs meanwhile: only the port, a signal and the time end the wait.
  const auto deadline = Clock::now() + kDrawWait;
  while (!FListenDraw->Done() && Clock::now() < deadline && !Application->EndRequested() &&
         (!FListening || CommX1->InQueCount() == 0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  TakeListenedPicture();
}

void TForm1::TakeListenedPicture() {
  if (!FListenDraw || !FListenDraw->Done()) return;
  TListenedPicture picture = FListenDraw->Take();
  FListenDraw.reset();
  // A plot that cannot be drawn is stored all the same, and so are the
  // bytes after it: the failure is told once the bytes in hand are stored.
  try {
    ShowListenedPicture(picture);
  } catch (...) {
    if (!FListenDisplayFailure) FListenDisplayFailure = std::current_exception();
  }
}

void TForm1::ShowListenedPicture(TListenedPicture& Picture) {
  if (Picture.AskDialect) {
    // Answered meanwhile (by a display's question): drawn as the answer says.
    if (DialectEverChosen()) {
      FListenToDisplay.push_front(Picture.FileName);
    } else {
      AskListenedDialect(Picture.FileName);
    }
    return;
  }
  if (PlotBitmap == nullptr) return;
  const bool instrument = Picture.Dialect == TDialect::Plotix;
  if (instrument && Picture.Picture && FListenDrawnOver != std::pair{PenCycle, FPictureChanges}) {
    // Drawn over a picture or from a pen that changed meanwhile (a display,
    // a clearing, a print): drawn again over what is shown now, as if it
    // had come after them.
    FListenToDisplay.push_front(Picture.FileName);
    return;
  }
  // As the display does for the file it draws.
  PlotFileName = Picture.FileName;
  const std::int32_t penCycleBefore = PenCycle;  // the drawing began from it
  if (Picture.Picture) {
    PlotBitmap->Assign(Picture.Picture.get());
    // A standard plot is drawn in its own colours: the cycle stays.
    if (instrument) PenCycle = Picture.PenCycle;
  }
  const bool shown = Picture.Picture && (!Picture.Failure || Picture.Dialect == TDialect::Standard);
  if (shown) {
    FDisplayedFile = PlotFileName;
    FDisplayedDialect = Picture.Dialect;
    ShowPlot();
    std::optional<TPlotBytes> plotix;
    if (FFitView && Picture.Dialect == TDialect::Plotix) {
      try {
        plotix = TPlotBytes::Read(PlotFileName);
      } catch (const EInOutError&) {
        // The view then keeps to the picture.
      }
    }
    ViewDisplayed(std::move(Picture.Plot), std::move(plotix), penCycleBefore, false);
    Clipboard()->Assign(PlotBitmap);
  }
  ShowListenState();
  if (Picture.Failure) std::rethrow_exception(Picture.Failure);
}

void TForm1::ListenWindowMessage(TMessage& Message) {
  if (Message.Msg == kQuestionAnsweredMessage) {
    if (!FListenAsking) FListenQuestion.reset();
    return;
  }
  if (Message.Msg != kListenedDrawnMessage) return;
  TakeListenedPicture();
  // The next plot: by the next step while listening, when the port has
  // nothing more; at once after a stop.
  if (FListening && !FListenBusy) {
    FListenTimer->SetInterval(1);
  } else if (!FListening) {
    DisplayListenedPlot();
  }
  // Inside a step the step tells it, at its end.
  if (FListenBusy || !FListenDisplayFailure) return;
  try {
    std::rethrow_exception(std::exchange(FListenDisplayFailure, nullptr));
  } catch (...) {
    Application->HandleException(this);
  }
}

void TForm1::AskListenedDialect(const AnsiString& FileName) {
  FListenAsked = FileName;
  if (FListenAsking) return;
  FListenAsking = true;
  // The display's question is up: its answer is listening's too.
  if (FDisplayAsking) return;
  FListenQuestion =
      ShowDialectQuestion([this](TDialect dialect) { ListenedDialectAnswered(dialect); });
}

TDialect TForm1::AskDisplayedDialect() {
  // One question at a time: the display takes over the one listening has up
  // and answers for both.
  if (FListenQuestion) FListenQuestion->Withdraw();
  FDisplayAsking = true;
  const TDialect asked = AskDialectOfStandardFiles();
  FDisplayAsking = false;
  return asked;
}

void TForm1::ListenedDialectAnswered(TDialect Dialect) {
  FListenAsking = false;
  FDialectAnswered = true;
  // The form is deleted once its button's click has returned.
  PostMessageA(FListenWindow, kQuestionAnsweredMessage, 0, 0);
  // The plots that follow are read in the dialect chosen: a standard plot
  // then ends at its page end and has its output instructions answered.
  if (FListening && Dialect != FListenSettings.Dialect) {
    FListenSettings.Dialect = Dialect;
    if (FListenStored == 0 && !FListenBusy) {
      FListenedPlot = std::make_unique<ListenedPlot>(Dialect, FListenSettings.AnswerQueries);
    }
  }
  // The plot asked about is drawn again in the dialect chosen, before those
  // stored while the question was up.
  FListenToDisplay.push_front(FListenAsked);
  std::exception_ptr failure;
  try {
    SaveSetting([Dialect](TLineSettings& settings) { settings.Dialect = Dialect; }, false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!FListenBusy) {
    DisplayListenedPlot();
    if (!failure) failure = std::exchange(FListenDisplayFailure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void TForm1::ShowListenState() {
  const std::string stored = std::to_string(FPlotsStored);
  Label1->SetCaption(
      FAnswersDropped > 0
          ? settings_texts::Substitute(texts::Tr(texts::PlotsStoredAnswersDropped),
                                       {FLastPlotFile, stored, std::to_string(FAnswersDropped)})
          : settings_texts::Substitute(texts::Tr(texts::PlotsStored), {FLastPlotFile, stored}));
}

void TForm1::FormKeyDown(TComponent*, WORD& Key) {
  if (Key != VK_ESCAPE) return;
  if (FListening) {
    Key = 0;
    StopListening();
  } else if (FCapturing && FWaitingForFirstByte) {
    Key = 0;
    FWaitCancelled = true;
    CommX1->PurgeReceive();  // ends the read that waits
  } else if (!FOverlayFile.empty()) {
    Key = 0;
    RemoveOverlay();
  }
}
