// The capture command: one plot from the device on the chosen port (COM1
// unless the line settings say otherwise) into a new file.
#include <cstdint>
#include <exception>
#include <string>

#include "comm/comm_ports.h"
#include "comm/commx.h"
#include "comm/gpib_adapter.h"
#include "platform/vcl/dates.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/runtime.h"
#include "settings/settings_texts.h"
#include "window/main_form.h"
#include "window/open_failure.h"
#include "window/texts.h"

namespace {

// The device ends a plot with 'S', 'P', carriage return.
constexpr int MarkerFirst = 0x53;
constexpr int MarkerSecond = 0x50;
constexpr int MarkerLast = 0x0D;

// What one read of a byte gave.
constexpr int Silence = -1;     // the receive time-out passed without a byte
constexpr int PortFailed = -2;  // the port failed: the device went away

int ReadOne(TCommX& comm, const bool& waitCancelled) {
  std::uint8_t value = 0;
  const int count = comm.Read(&value, 1);
  if (count == 1) return value;
  // A wait that the user ended is silence.
  if (count == 0 || waitCancelled) return Silence;
  // A port that the tool itself closed meanwhile (it is shutting down) ends
  // the capture like silence; a port still open whose read failed has lost
  // its device.
  return comm.PortOpen() ? PortFailed : Silence;
}

// How a capture ended and what it stored.
struct Reception {
  std::uint64_t stored = 0;
  bool portFailed = false;
};

// Receives into the open file until the end marker, silence, a failed port
// or, before the first byte, the end of the wait. Every byte goes to the file
// unchanged; `reception` counts them as they are written, so it is right
// even when a write raises. SilentReadsBeforeGivingUp reads of the receive
// time-out make the wait for the first byte (11 of 3000 ms: 33 s).
// While it waits for the first byte, `waiting` is true; once
// `waitCancelled` is set the wait ends as silence would.
void ReceivePlot(TCommX& comm, TButton& button, TByteFile& file, int SilentReadsBeforeGivingUp,
                 Reception& reception, bool& waiting, const bool& waitCancelled) {
  waiting = true;
  int current = ReadOne(comm, waitCancelled);
  for (int silentReads = 1; current == Silence && silentReads < SilentReadsBeforeGivingUp &&
                            !Application->EndRequested() && !waitCancelled;
       ++silentReads) {
    current = ReadOne(comm, waitCancelled);
  }
  waiting = false;
  if (current < 0 || waitCancelled) {  // the device never started
    reception.portFailed = current == PortFailed;
    return;
  }

  button.SetCaption(texts::Tr(texts::ReceivingCaption));
  int previous = 0;
  int beforePrevious = 0;
  for (;;) {
    Write(file, static_cast<std::uint8_t>(current));
    ++reception.stored;
    if (current == MarkerLast && previous == MarkerSecond && beforePrevious == MarkerFirst) return;
    beforePrevious = previous;
    previous = current;
    // Ending on a signal: keep what has arrived, wait for nothing more.
    if (Application->EndRequested() && comm.InQueCount() <= 0) return;
    current = ReadOne(comm, waitCancelled);
    if (current < 0) {  // silence: the plot is complete; or the device is gone
      reception.portFailed = current == PortFailed;
      return;
    }
  }
}

}  // namespace

AnsiString DeviceGoneMessage(std::uint64_t Stored, const AnsiString& FileName) {
  const AnsiString message = texts::Tr(texts::DeviceGone);
  if (Stored == 0) return message + "\n" + texts::Tr(texts::NothingStored);
  return message + "\n" +
         settings_texts::Substitute(
             texts::Tr(Stored == 1 ? texts::ByteStoredIn : texts::BytesStoredIn),
             {std::to_string(Stored), FileName});
}

AnsiString MakeTimeStampName() { return FormatDateTime(texts::TimeStampPattern, Now()); }

AnsiString CreateCaptureFile(TByteFile& File, const AnsiString& FileName) {
  int first = 0;
  return CreateCaptureFile(File, FileName, first);
}

AnsiString CreateCaptureFile(TByteFile& File, const AnsiString& FileName, int& NextSuffix) {
  if (NextSuffix <= 0) {
    AssignFile(File, FileName);
    if (RewriteNew(File)) {
      NextSuffix = 1;
      return FileName;
    }
    NextSuffix = 1;
  }

  // "-" sorts before "." and before the digits, so the later files stay beside
  // the name they came from in a listing.
  const std::size_t folderEnd = FileName.find_last_of("\\/");
  std::size_t dot = FileName.rfind('.');
  if (dot == AnsiString::npos || (folderEnd != AnsiString::npos && dot < folderEnd)) {
    dot = FileName.size();
  }
  const AnsiString stem = FileName.substr(0, dot);
  const AnsiString extension = FileName.substr(dot);
  for (int number = NextSuffix;; ++number) {
    const AnsiString candidate = stem + "-" + std::to_string(number) + extension;
    AssignFile(File, candidate);
    if (RewriteNew(File)) {
      NextSuffix = number + 1;
      return candidate;
    }
  }
}

TLineSettings TForm1::CaptureLineSettings() {
  const TLineSettingsLoad load = LoadLineSettings();
  if (!load.Problem.empty()) ShowMessage(load.Problem);
  TLineSettings settings = load.Settings;
  LineOverrides.ApplyTo(settings);
  return settings;
}

TLineSettings TForm1::DialogLineSettings() {
  const TLineSettingsLoad load = LoadLineSettings();
  if (!load.Problem.empty()) ShowMessage(load.Problem);
  TLineSettings shown = load.Read;
  LineOverrides.ApplyTo(shown);
  return shown;
}

void TForm1::ConfigureCommX(const TLineSettings& Settings) {
  int portNo = ComPortNumber(Settings.Port);
  if (portNo == 0) {
    portNo = DevicePathPortNo;
    comm_ports::DefineDevice(portNo, Settings.Port);
  }
  CommX1->SetBitRate(Settings.BitRate);
  CommX1->SetBufLenReceive(16384);
  CommX1->SetBufLenTrans(1024);
  CommX1->SetCharSize(Settings.CharSize);
  CommX1->SetFlowCtrl(Settings.FlowCtrl);
  CommX1->SetParityBit(Settings.Parity);
  CommX1->SetPortNo(portNo);
  CommX1->SetStopBit(Settings.StopBits);
  CommX1->SetTimeOutReceive(Settings.SilenceMs);
  CommX1->SetTimeOutTrans(3000);
}

void TForm1::OpenCommX(const TLineSettings& Settings) {
  try {
    CommX1->Open();
  } catch (const ECommError& error) {
    throw ECommError(error, OpenFailureMessage(error, Settings));
  }
}

void TForm1::SetUpAdapter(const TLineSettings& Settings) {
  if (Settings.Adapter == gaNone) return;
  const TGpibAdapterAnswer answer =
      SetUpGpibAdapter(*CommX1, {Settings.GpibAddress, Settings.ListenOnly});
  if (answer.PortFailed) throw Exception(DeviceGoneMessage(0, AnsiString()));
  if (!answer.Answered) {
    throw Exception(settings_texts::Substitute(texts::Tr(texts::NoGpibAdapter), {Settings.Port}));
  }
  Label1->SetCaption(answer.Version);
}

void TForm1::Button2Click(TComponent*) {
  // The click comes through the message processing of a running capture: it
  // would take over the port and the file of that capture.
  // Listening holds the port.
  if (FCapturing || FListening) return;
  FCapturing = true;
  FWaitCancelled = false;

  TByteFile captureFile;
  bool fileCreated = false;
  Reception reception;
  TLineSettings settings;
  std::exception_ptr failure;
  try {
    Button2->SetCaption(texts::Tr(texts::WaitingCaption));
    const AnsiString path =
        AnsiString(texts::CaptureFolder) + MakeTimeStampName() + texts::CaptureExtension;
    CreateCaptureFile(captureFile, path);
    fileCreated = true;
    settings = CaptureLineSettings();
    ConfigureCommX(settings);
    OpenCommX(settings);
    SetUpAdapter(settings);
    ReceivePlot(*CommX1, *Button2, captureFile, ReadsForFirstByte(settings), reception,
                FWaitingForFirstByte, FWaitCancelled);
  } catch (...) {
    failure = std::current_exception();
  }

  // Clean-up, whatever ended the capture; each step acts only on what was
  // acquired, and the first error is the one that is shown.
  Button2->SetCaption(texts::Tr(texts::ReceiveCaption));
  if (fileCreated) {
    try {
      CloseFile(captureFile);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    // An empty file would hold a name that a later capture of the minute
    // could have had; it is this capture's own, nobody else's.
    if (reception.stored == 0) DeleteFile(captureFile.Name);
  }
  CommX1->Close();
  comm_ports::DefineDevice(DevicePathPortNo, std::string());
  FWaitingForFirstByte = false;
  FCapturing = false;
  if (reception.portFailed && !failure) {
    failure =
        std::make_exception_ptr(Exception(DeviceGoneMessage(reception.stored, captureFile.Name)));
  }
  // With the setting on, a plot that was stored is shown at once; "Receive
  // end." is written over it.
  if (!failure && reception.stored > 0 && settings.ShowAfterCapture) {
    try {
      DisplayPlotFile(captureFile.Name, false);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  Canvas()->TextOut(20, 320, texts::ReceiveEnd);

  if (FCloseDeferred) {
    FCloseDeferred = false;
    Close();
  }
  if (failure) std::rethrow_exception(failure);
}
