/*
 * Builds the message for a failed open. The component's own text steers it: a text that reports a
 * refused setting gets a second line made from the line settings, the text of a failed open gets
 * one made by diagnosing the device, and any other text goes back unchanged. Both second lines
 * name the device as PortDeviceName gives it, and the error code counts only for the diagnosis.
 */
#include "viewer/open_failure.h"

#include <cstring>
#include <string>

#include "comm/comm_messages.h"
#include "platform/win32/prefix.h"
#include "platform/win32/serial_devices.h"
#include "viewer/settings_texts.h"

using settings_texts::Substitute;

namespace {

// The path that the port opens.
std::string DevicePath(const AnsiString& Port) {
  // ComPortNumber gives 0 for a setting that is no COM name; such a setting is already a path and
  // is used as it stands.
  const int number = ComPortNumber(Port);
  return number > 0 ? prefix::ComDevicePath(number) : Port;
}

// The setting the driver refused, by the message of the step that failed;
// empty when the message is no setting's.
AnsiString RefusedSetting(const AnsiString& message, const TLineSettings& s) {
  const auto is = [&](const char* text) { return message == text; };
  if (is(comm_messages::kBitRateFailed))
    return Substitute(settings_texts::RefusedBitRate, {std::to_string(s.BitRate)});
  if (is(comm_messages::kCharSizeFailed))
    return Substitute(settings_texts::RefusedCharSize, {std::to_string(s.CharSize)});
  if (is(comm_messages::kParityFailed)) return Substitute(settings_texts::RefusedParity, {ParityName(s.Parity)});
  if (is(comm_messages::kStopBitFailed))
    return Substitute(settings_texts::RefusedStopBits, {StopBitsName(s.StopBits)});
  if (is(comm_messages::kFlowCtrlFailed))
    return Substitute(settings_texts::RefusedFlowCtrl, {FlowCtrlName(s.FlowCtrl)});
  // Time-outs and buffer sizes, unlike the settings above, are reported without a value.
  if (is(comm_messages::kTimeOutsFailed)) return settings_texts::RefusedTimeOuts;
  if (is(comm_messages::kBufLenFailed)) return settings_texts::RefusedBuffers;
  return AnsiString();
}

AnsiString OpenReason(const AnsiString& device, const std::string& path, DWORD lastError) {
  using serial_devices::Problem;
  const serial_devices::Diagnosis d = serial_devices::DiagnoseOpenFailure(path, lastError);
  switch (d.problem) {
    case Problem::Missing: return Substitute(settings_texts::DeviceMissing, {device});
    case Problem::LinkTargetMissing: return Substitute(settings_texts::LinkTargetMissing, {device, d.linkTarget});
    case Problem::NoPermission:
      // With no group, or only root, the message names no group to the user.
      if (d.group.empty() || d.group == "root") return Substitute(settings_texts::NoPermissionPlain, {device});
      if (d.listedInGroup) return Substitute(settings_texts::NoPermissionUntilLogin, {device, d.group});
      return Substitute(settings_texts::NoPermission, {device, d.group});
    case Problem::Busy: return Substitute(settings_texts::DeviceBusy, {device});
    case Problem::Unknown: break;
  }
  // Reached for Unknown only; the bare code is shown, so a lastError of 5 reads "error 5".
  return Substitute(settings_texts::OtherFailure, {device, "error " + std::to_string(lastError)});
}

}  // namespace

AnsiString PortDeviceName(const AnsiString& Port) {
  if (ComPortNumber(Port) == 0) return Port;
  const std::string path = DevicePath(Port);
  // A COM number without a path is shown as the plain port name, not with empty parentheses.
  return path.empty() ? Port : Port + " (" + path + ")";
}

AnsiString OpenFailureMessage(const AnsiString& ComponentMessage, const TLineSettings& Settings,
                              DWORD LastError) {
  const AnsiString device = PortDeviceName(Settings.Port);
  AnsiString second;
  // An empty result means that no setting was refused, so every text RefusedSetting returns for a
  // setting has to be non-empty.
  if (const AnsiString setting = RefusedSetting(ComponentMessage, Settings); !setting.empty()) {
    second = Substitute(settings_texts::SettingRefused, {device, setting});
  } else if (ComponentMessage == comm_messages::kOpenFailed) {
    second = OpenReason(device, DevicePath(Settings.Port), LastError);
  } else {
    return ComponentMessage;  // threads that could not start: nothing about the device
  }
  return ComponentMessage + "\n" + second;
}
