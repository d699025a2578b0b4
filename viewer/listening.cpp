// Listening: the port stays open and each plot the instrument sends becomes
// a file of its own, displayed as soon as it is stored.
//
// Nothing here waits. Bytes are taken as they are queued, on the component's
// receive events and on a timer; the timer also ends a plot after the
// silence setting and finds a port whose device went away. A plot ends at
// the instrument's end marker ('S', 'P', carriage return) or after silence.
// Files follow the capture's rules: created exclusively on the plot's first
// byte under the capture's name (-N when taken), so no empty file is left.
#include <algorithm>
#include <exception>
#include <string>

#include "comm/comm_ports.h"
#include "comm/commx.h"
#include "platform/vcl/dialogs.h"
#include "viewer/main_form.h"
#include "viewer/texts.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MarkerFirst = 0x53;
constexpr int MarkerSecond = 0x50;
constexpr int MarkerLast = 0x0D;

// How often an idle port is looked at: bytes whose receive event was missed
// and a device that went away are found within this time.
constexpr int IdleLookMs = 1000;

// Bytes that may follow an end marker before the next plot (a line feed
// after the marker's carriage return, padding): they begin no plot.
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
  FListenPrevious = FListenBeforePrevious = 0;
  FAfterMarker = false;
  FPlotsStored = 0;
  FLastPlotFile.clear();
  FListenItem->SetChecked(true);
  Button2->SetCaption(texts::ListeningCaption);
  CommX1->OnReceive() = [this](TComponent*, int) { ListenDrain(); };
  if (!FListenTimer) {
    FListenTimer = std::make_unique<TTimer>(nullptr);
    FListenTimer->OnTimer = [this](TComponent*) { ListenTick(); };
  }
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
  if (failure) std::rethrow_exception(failure);
}

void TForm1::CloseListenPort() {
  FListening = false;
  FListenTimer->SetEnabled(false);
  CommX1->OnReceive() = nullptr;
  CommX1->Close();
  comm_ports::DefineDevice(DevicePathPortNo, std::string());
  FListenItem->SetChecked(false);
  Button2->SetCaption(texts::ReceiveCaption);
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
    const bool marker = byte == MarkerLast && FListenPrevious == MarkerSecond &&
                        FListenBeforePrevious == MarkerFirst;
    FListenBeforePrevious = FListenPrevious;
    FListenPrevious = byte;
    if (!marker) continue;
    std::size_t written = 0;
    try {
      BlockWrite(FListenFile, Bytes + start, static_cast<std::size_t>(i + 1 - start), &written);
    } catch (...) {
      FListenStored += written;
      throw;
    }
    FListenStored += written;
    start = i + 1;
    EndListenPlot(true);
    FAfterMarker = true;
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
  FListenPrevious = FListenBeforePrevious = 0;
  CloseFile(FListenFile);
  ++FPlotsStored;
  FLastPlotFile = name;
  if (Display) DisplayPlotFile(name);
  ShowListenState();
}

void TForm1::ShowListenState() {
  Label1->SetCaption(FLastPlotFile + texts::PlotsStoredBefore + std::to_string(FPlotsStored) +
                     texts::PlotsStoredAfter);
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
