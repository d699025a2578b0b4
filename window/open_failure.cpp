/*
 * Turns a failed opening of a port into a message for the user. The failure's code decides the
 * path: a refused setting is named with its value, a port that would not open is diagnosed through
 * its device path, and other failures keep the translated first line alone. The device is named
 * the same way in both kinds of second line.
 */
#include "window/open_failure.h"

#include <cstring>
#include <string>

#include "comm/comm_ports.h"
#include "settings/settings_texts.h"

using settings_texts::Substitute;

namespace {

// The path that the port opens.
std::string DevicePath(const AnsiString& Port) {
  // A number above zero is mapped to its device path; otherwise the setting is itself taken as the
  // path.
  const int number = ComPortNumber(Port);
  return number > 0 ? comm_ports::DevicePath(number) : Port;
}

// The setting the driver refused; empty when the failure is no setting's.
AnsiString RefusedSetting(TCommErrorCode code, const TLineSettings& s) {
  switch (code) {
    case TCommErrorCode::BitRateFailed:
      return Substitute(settings_texts::Tr(settings_texts::RefusedBitRate),
                        {std::to_string(s.BitRate)});
    case TCommErrorCode::CharSizeFailed:
      return Substitute(settings_texts::Tr(settings_texts::RefusedCharSize),
                        {std::to_string(s.CharSize)});
    case TCommErrorCode::ParityFailed:
      return Substitute(settings_texts::Tr(settings_texts::RefusedParity), {ParityName(s.Parity)});
    case TCommErrorCode::StopBitFailed:
      return Substitute(settings_texts::Tr(settings_texts::RefusedStopBits),
                        {StopBitsName(s.StopBits)});
    case TCommErrorCode::FlowCtrlFailed:
      return Substitute(settings_texts::Tr(settings_texts::RefusedFlowCtrl),
                        {FlowCtrlName(s.FlowCtrl)});
    case TCommErrorCode::TimeOutsFailed: return settings_texts::Tr(settings_texts::RefusedTimeOuts);
    case TCommErrorCode::BufLenFailed: return settings_texts::Tr(settings_texts::RefusedBuffers);
    // Empty is the signal by which OpenFailureMessage goes on to its other cases.
    default: return AnsiString();
  }
}

// What the system said, where nothing more telling was found.
AnsiString SystemError(const ECommError& failure) {
  // strerror understands errno values only, so LastError is shown as a bare number: OsError 0 with
  // LastError 5 gives "error 5".
  if (failure.OsError != 0) return std::strerror(failure.OsError);
  return "error " + std::to_string(failure.LastError);
}

// Takes both names of the port: path is what gets examined, device is what the text shows.
AnsiString OpenReason(const AnsiString& device, const std::string& path,
                      const ECommError& failure) {
  using comm_ports::TOpenProblem;
  const comm_ports::TOpenDiagnosis d = comm_ports::DiagnoseOpenFailure(path, failure);
  switch (d.problem) {
    case TOpenProblem::Missing:
      return Substitute(settings_texts::Tr(settings_texts::DeviceMissing), {device});
    case TOpenProblem::LinkTargetMissing:
      return Substitute(settings_texts::Tr(settings_texts::LinkTargetMissing),
                        {device, d.linkTarget});
    case TOpenProblem::NoPermission:
      // With no group, or with root, the text names the device alone; a group such as "dialout"
      // goes on to the texts that name it.
      if (d.group.empty() || d.group == "root")
        return Substitute(settings_texts::Tr(settings_texts::NoPermissionPlain), {device});
      // A process gets its groups at login, so a user can be listed in the group and still be
      // refused until the next one.
      if (d.listedInGroup)
        return Substitute(settings_texts::Tr(settings_texts::NoPermissionUntilLogin),
                          {device, d.group});
      return Substitute(settings_texts::Tr(settings_texts::NoPermission), {device, d.group});
    case TOpenProblem::Busy:
      return Substitute(settings_texts::Tr(settings_texts::DeviceBusy), {device});
    case TOpenProblem::NotSerialDevice:
      return Substitute(settings_texts::Tr(settings_texts::NotSerialDevice), {device});
    case TOpenProblem::Folder:
      return Substitute(settings_texts::Tr(settings_texts::DeviceIsFolder), {device});
    case TOpenProblem::Unknown: break;
  }
  // Reached for Unknown, and for a problem added later without a case here; the system's own error
  // then stands as the reason.
  return Substitute(settings_texts::Tr(settings_texts::OtherFailure),
                    {device, SystemError(failure)});
}

}  // namespace

AnsiString PortDeviceName(const AnsiString& Port) {
  // A setting that is already a path would otherwise be shown twice, once in brackets.
  if (ComPortNumber(Port) == 0) return Port;
  const std::string path = DevicePath(Port);
  return path.empty() ? Port : Port + " (" + path + ")";
}

AnsiString OpenFailureMessage(const ECommError& Failure, const TLineSettings& Settings) {
  // The component's own message, in the user's language (comm/comm_messages.h).
  const AnsiString first = Translate("comm_messages", CommErrorMessage(Failure.Code));
  const AnsiString device = PortDeviceName(Settings.Port);
  AnsiString second;
  // With BitRateFailed and a rate of 9600, setting is the bit rate text holding "9600", which then
  // becomes the second value of SettingRefused, after the device.
  if (const AnsiString setting = RefusedSetting(Failure.Code, Settings); !setting.empty()) {
    second = Substitute(settings_texts::Tr(settings_texts::SettingRefused), {device, setting});
  } else if (Failure.Code == TCommErrorCode::OpenFailed) {
    second = OpenReason(device, DevicePath(Settings.Port), Failure);
  } else {
    return first;  // the port already open, threads that could not start
  }
  return first + "\n" + second;
}
