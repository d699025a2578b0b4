// Listening: the port stays open and each plot the instrument sends becomes
// a file of its own, displayed as soon as it is stored.
//
// Nothing here waits. Bytes are taken as they are queued, on the component's
// receive events and on a timer; the timer also ends a plot after the
// silence setting and finds a port whose device went away. A plot ends at
// the instrument's end marker ('S', 'P', carriage return), at a standard
// plot's page end, or after silence; a standard plot's output instructions
// are answered through the component's transmit path (listened_plot.h).
// Files follow the capture's rules: created exclusively on the plot's first
// byte under the capture's name (-N when taken), so no empty file is left.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "comm/comm_ports.h"
#include "comm/commx.h"
#include "platform/vcl/dialogs.h"
#include "settings/settings_texts.h"
#include "window/listened_plot.h"
#include "window/main_form.h"
#include "window/texts.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often an idle port is looked at: bytes whose receive event was missed
// and a device that went away are found within this time.
constexpr int IdleLookMs = 1000;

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
  FListening = true;
  FListenStored = 0;
  FListenedPlot =
      std::make_unique<ListenedPlot>(FListenSettings.Dialect, FListenSettings.AnswerQueries);
  FAfterMarker = false;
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
  if (!failure) failure = std::exchange(FListenDisplayFailure, nullptr);
  if (failure) std::rethrow_exception(failure);
}

void TForm1::CloseListenPort() {
  FListening = false;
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
  if (!FListening) return;
  ListenDrain();
  if (!FListening) return;
  if (FListenStored > 0 &&
      Clock::now() - FListenLastByte >= std::chrono::milliseconds(FListenSettings.SilenceMs)) {
    EndListenPlot(true);
  }
  ArmListenTimer();
  if (FListenDisplayFailure) std::rethrow_exception(std::exchange(FListenDisplayFailure, nullptr));
}

void TForm1::ListenDrain() {
  if (!FListening) return;
  std::uint8_t buffer[4096];
  for (;;) {
    const int count = CommX1->ReadQueued(buffer, sizeof buffer);
    if (count == 0) return;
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
}

void TForm1::StoreListenBytes(const std::uint8_t* Bytes, int Count) {
  int start = 0;
  std::string answers;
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
      CreateCaptureFile(FListenFile, path);
    }
    const ListenedPlot::End end = FListenedPlot->Take(byte, answers);
    if (!answers.empty()) {
      CommX1->Write(answers.data(), static_cast<int>(answers.size()));
      answers.clear();
    }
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
  FListenedPlot->Restart();
  CloseFile(FListenFile);
  ++FPlotsStored;
  FLastPlotFile = name;
  if (Display) {
    // A plot that cannot be drawn is stored all the same, and so are the
    // bytes after it: the failure is told once the bytes in hand are stored.
    try {
      DisplayPlotFile(name);
    } catch (...) {
      if (!FListenDisplayFailure) FListenDisplayFailure = std::current_exception();
    }
  }
  ShowListenState();
}

void TForm1::ShowListenState() {
  Label1->SetCaption(settings_texts::Substitute(texts::Tr(texts::PlotsStored),
                                                {FLastPlotFile, std::to_string(FPlotsStored)}));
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
  }
}
