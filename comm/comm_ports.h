// The serial ports of this machine as the component reaches them, for code
// above the component (the window, its settings and dialogs): which COM
// number a name is, which device a COM number opens, which ports are present,
// and why a port would not open. The platform layer does the work; this is
// its face towards the product.
#pragma once

#include <string>
#include <vector>

#include "comm/comm_error.h"

namespace comm_ports {

// The highest COM number the component opens.
inline constexpr int kHighestPortNo = 256;

// n for "COMn" (also "comn" and "\\.\COMn"), 1 to kHighestPortNo; 0 for
// anything else, a device path among them. The one reading of a port name,
// the same the component's open uses.
int PortNumber(const std::string& Name);

// The device that COM PortNo opens: a link in the prefix, a device defined
// by DefineDevice, or /dev/ttyS(n-1).
std::string DevicePath(int PortNo);

// Makes COM PortNo of this process open the device at Path instead, until it
// is defined again; an empty Path removes the definition. Nothing on disk
// changes.
void DefineDevice(int PortNo, const std::string& Path);

// The ports present, stable names first (see serial_devices.h).
std::vector<std::string> ListPorts();

enum class TOpenProblem {
  Missing,            // no such device node, or no device behind it
  LinkTargetMissing,  // a symbolic link whose target is gone (unplugged)
  NoPermission,       // the user may not read and write it
  Busy,               // another program (or this one) holds it
  NotSerialDevice,    // a node that is no terminal (/dev/null, a file)
  Folder,             // a folder
  Unknown,            // none of these shows now
};

struct TOpenDiagnosis {
  TOpenProblem problem = TOpenProblem::Unknown;
  std::string linkTarget;      // LinkTargetMissing: where the link points
  std::string group;           // NoPermission: the device's group ("dialout")
  bool listedInGroup = false;  // NoPermission: a member on record, not yet in this login
};

// Why the device at Path would not open, from a look at it now and from the
// system's errors that Failure (TCommErrorCode::OpenFailed) carries.
TOpenDiagnosis DiagnoseOpenFailure(const std::string& Path, const ECommError& Failure);

}  // namespace comm_ports
