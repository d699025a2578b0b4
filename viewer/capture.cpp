// The capture command: one plot from the device on COM1 into a new file.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/vcl/dates.h"
#include "platform/vcl/runtime.h"
#include "platform/win32/prefix.h"
#include "viewer/main_form.h"
#include "viewer/texts.h"

namespace {

// With the 3000 ms receive time-out, the device has 33 s to begin.
constexpr int SilentReadsBeforeGivingUp = 11;

// The device ends a plot with 'S', 'P', carriage return.
constexpr int MarkerFirst = 0x53;
constexpr int MarkerSecond = 0x50;
constexpr int MarkerLast = 0x0D;

// Receives into the open file until the end marker, silence or, before the
// first byte, the end of the wait. Every byte goes to the file unchanged.
void ReceivePlot(TCommX& comm, TButton& button, TByteFile& file) {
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

void TForm1::ConfigureCommX() {
  CommX1->SetBitRate(38400);
  CommX1->SetBufLenReceive(16384);
  CommX1->SetBufLenTrans(1024);
  CommX1->SetCharSize(8);
  CommX1->SetFlowCtrl(cfcNone);
  CommX1->SetParityBit(cpbNone);
  CommX1->SetPortNo(1);
  CommX1->SetStopBit(csb1);
  CommX1->SetTimeOutReceive(3000);
  CommX1->SetTimeOutTrans(3000);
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
    ConfigureCommX();
    CommX1->Open();
    ReceivePlot(*CommX1, *Button2, captureFile);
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
  Canvas()->TextOut(20, 320, texts::ReceiveEnd);
  FCapturing = false;

  if (FCloseDeferred) {
    FCloseDeferred = false;
    Close();
  }
  if (failure) std::rethrow_exception(failure);
}
