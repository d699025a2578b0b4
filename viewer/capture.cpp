// The capture command: one plot from the device on the chosen port (COM1
// unless the line settings say otherwise) into a new file.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/vcl/dates.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/runtime.h"
#include "platform/win32/prefix.h"
#include "viewer/main_form.h"
#include "viewer/open_failure.h"
#include "viewer/texts.h"

namespace {

// A device path is reached through this COM number, defined for the time of
// the capture inside this process only (the prefix on disk stays as it is).
constexpr int DevicePathPortNo = 256;

// The device ends a plot with 'S', 'P', carriage return.
constexpr int MarkerFirst = 0x53;
constexpr int MarkerSecond = 0x50;
constexpr int MarkerLast = 0x0D;

// Receives into the open file until the end marker, silence or, before the
// first byte, the end of the wait. Every byte goes to the file unchanged.
// SilentReadsBeforeGivingUp reads of the receive time-out make the wait for
// the first byte (11 of 3000 ms: 33 s).
void ReceivePlot(TCommX& comm, TButton& button, TByteFile& file, int SilentReadsBeforeGivingUp) {
  int current = comm.ReadByte();
  for (int silentReads = 1;
       current < 0 && silentReads < SilentReadsBeforeGivingUp && !Application->EndRequested();
       ++silentReads) {
    current = comm.ReadByte();
  }
  if (current < 0) return;  // the device never started; the file stays empty

  button.SetCaption(texts::ReceivingCaption);
  int previous = 0;
  int beforePrevious = 0;
  for (;;) {
    Write(file, static_cast<std::uint8_t>(current));
    if (current == MarkerLast && previous == MarkerSecond && beforePrevious == MarkerFirst) return;
    beforePrevious = previous;
    previous = current;
    // Ending on a signal: keep what has arrived, wait for nothing more.
    if (Application->EndRequested() && comm.InQueCount() <= 0) return;
    current = comm.ReadByte();
    if (current < 0) return;  // silence: the plot is complete
  }
}

bool NameTaken(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace

AnsiString MakeTimeStampName() { return FormatDateTime(texts::TimeStampPattern, Now()); }

AnsiString KeepEarlierCapture(const AnsiString& FileName) {
  const std::filesystem::path existing = prefix::NativePath(FileName);
  if (!NameTaken(existing)) return AnsiString();

  // "-" sorts before "." and before the digits, so the kept files stay beside
  // the name they came from in a listing.
  const std::size_t folderEnd = FileName.find_last_of("\\/");
  std::size_t dot = FileName.rfind('.');
  if (dot == AnsiString::npos || (folderEnd != AnsiString::npos && dot < folderEnd)) {
    dot = FileName.size();
  }
  const AnsiString stem = FileName.substr(0, dot);
  const AnsiString extension = FileName.substr(dot);
  for (int number = 1;; ++number) {
    const AnsiString candidate = stem + "-" + std::to_string(number) + extension;
    const std::filesystem::path target = prefix::NativePath(candidate);
    if (NameTaken(target)) continue;
    std::error_code error;
    std::filesystem::rename(existing, target, error);
    if (error) {
      throw EInOutError("Cannot keep the earlier file " + FileName + " as " + candidate + ": " +
                            error.message(),
                        error.value());
    }
    return candidate;
  }
}

TLineSettings TForm1::CaptureLineSettings() {
  const TLineSettingsLoad load = LoadLineSettings();
  if (!load.Problem.empty()) ShowMessage(load.Problem);
  TLineSettings settings = load.Settings;
  LineOverrides.ApplyTo(settings);
  return settings;
}

void TForm1::ConfigureCommX(const TLineSettings& Settings) {
  int portNo = ComPortNumber(Settings.Port);
  if (portNo == 0) {
    portNo = DevicePathPortNo;
    prefix::DefineComDevice(portNo, Settings.Port);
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
    // What CreateFileA left, before anything else can change it.
    const DWORD lastError = GetLastError();
    throw ECommError(OpenFailureMessage(error.Message, Settings, lastError));
  }
}

void TForm1::Button2Click(TComponent*) {
  // The click comes through the message processing of a running capture: it
  // would take over the port and the file of that capture.
  if (FCapturing) return;
  FCapturing = true;

  TByteFile captureFile;
  bool fileCreated = false;
  std::exception_ptr failure;
  try {
    Button2->SetCaption(texts::WaitingCaption);
    const AnsiString path =
        AnsiString(texts::CaptureFolder) + MakeTimeStampName() + texts::CaptureExtension;
    KeepEarlierCapture(path);
    AssignFile(captureFile, path);
    Rewrite(captureFile);
    fileCreated = true;
    const TLineSettings settings = CaptureLineSettings();
    ConfigureCommX(settings);
    OpenCommX(settings);
    ReceivePlot(*CommX1, *Button2, captureFile, ReadsForFirstByte(settings));
  } catch (...) {
    failure = std::current_exception();
  }

  // Clean-up, whatever ended the capture; each step acts only on what was
  // acquired, and the first error is the one that is shown.
  Button2->SetCaption(texts::ReceiveCaption);
  if (fileCreated) {
    try {
      CloseFile(captureFile);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  CommX1->Close();
  prefix::DefineComDevice(DevicePathPortNo, std::string());
  Canvas()->TextOut(20, 320, texts::ReceiveEnd);
  FCapturing = false;

  if (FCloseDeferred) {
    FCloseDeferred = false;
    Close();
  }
  if (failure) std::rethrow_exception(failure);
}
