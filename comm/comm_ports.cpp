/*
 * Passes port naming, device definitions and listing straight to the platform layer, and
 * translates its diagnosis of a failed open into this namespace's own types.
 */
#include "comm/comm_ports.h"

#include "platform/win32/prefix.h"
#include "platform/win32/serial_devices.h"

namespace comm_ports {

// The header states the limit itself instead of including the platform's; the build stops if the
// two differ.
static_assert(kHighestPortNo == prefix::kHighestComPort);

int PortNumber(const std::string& Name) { return prefix::ComPortNumber(Name); }

std::string DevicePath(int PortNo) { return prefix::ComDevicePath(PortNo); }

void DefineDevice(int PortNo, const std::string& Path) { prefix::DefineComDevice(PortNo, Path); }

std::vector<std::string> ListPorts() { return serial_devices::ListPorts(); }

TOpenDiagnosis DiagnoseOpenFailure(const std::string& Path, const ECommError& Failure) {
  using serial_devices::Problem;
  // LastError goes before OsError here, the reverse of ECommError's constructor; both are
  // integers, so a swap would still compile.
  const serial_devices::Diagnosis look =
      serial_devices::DiagnoseOpenFailure(Path, Failure.LastError, Failure.OsError);
  TOpenDiagnosis d;
  // A platform problem without a case here would leave d.problem at its initial Unknown.
  switch (look.problem) {
    case Problem::Missing: d.problem = TOpenProblem::Missing; break;
    case Problem::LinkTargetMissing: d.problem = TOpenProblem::LinkTargetMissing; break;
    case Problem::NoPermission: d.problem = TOpenProblem::NoPermission; break;
    case Problem::Busy: d.problem = TOpenProblem::Busy; break;
    case Problem::NotSerialDevice: d.problem = TOpenProblem::NotSerialDevice; break;
    case Problem::Folder: d.problem = TOpenProblem::Folder; break;
    case Problem::Unknown: d.problem = TOpenProblem::Unknown; break;
  }
  d.linkTarget = look.linkTarget;
  d.group = look.group;
  d.listedInGroup = look.listedInGroup;
  return d;
}

}  // namespace comm_ports
