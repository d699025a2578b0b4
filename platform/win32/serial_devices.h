// The serial devices of this machine as a user sees them: which are there,
// and why one could not be opened.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace serial_devices {

// The ports present: the names under /dev/serial/by-id first (they stay the
// same whichever socket an adapter is plugged into), then /dev/ttyUSB*,
// /dev/ttyACM* and the /dev/ttyS* that have a UART behind them, each group in
// natural order (ttyS2 before ttyS10). A by-id link whose device is gone
// (the adapter was unplugged and udev has not yet removed the link) is left
// out. Devices is the folder of the device nodes, another one for tests.
std::vector<std::string> ListPorts(const std::string& Devices = "/dev");

enum class Problem {
  Missing,            // no such device node, or no device behind it
  LinkTargetMissing,  // a symbolic link whose target is gone (unplugged)
  NoPermission,       // the user may not read and write it
  Busy,               // another program (or this one) holds it
  NotSerialDevice,    // a node that is no terminal (/dev/null, a file)
  Folder,             // a folder
  Unknown,            // none of these shows now
};

struct Diagnosis {
  Problem problem = Problem::Unknown;
  std::string linkTarget;       // LinkTargetMissing: where the link points
  std::string group;            // NoPermission: the device's group ("dialout")
  bool listedInGroup = false;   // NoPermission: the user is a member on record, but
                                // this login does not have the group yet
};

// Looks at the device at `path` after an open failed with `lastError` and
// `lastErrno` (what CreateFileA left in GetLastError and GetLastErrno): does
// it exist, is it a folder or a node that is no serial device, may this user
// open it, does someone hold it. It opens the device once, without blocking,
// to see whether it is held. Where the look shows nothing, the errors decide:
// ENOTTY is NotSerialDevice, EISDIR Folder, ERROR_FILE_NOT_FOUND Missing,
// ERROR_ACCESS_DENIED Busy.
Diagnosis DiagnoseOpenFailure(const std::string& path, DWORD lastError, int lastErrno);

}  // namespace serial_devices
