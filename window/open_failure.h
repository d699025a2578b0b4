// The message of a port that the capture could not open: the component's own
// message as its first line, and a second line that names the device and
// says why (not there, a folder or no serial device, no permission, busy, a
// setting the driver refused).
#pragma once

#include "comm/comm_error.h"
#include "platform/vcl/sysutils.h"
#include "settings/line_settings.h"

// The device a port setting stands for, as the user knows it: a device path
// as it is; "COM1 (/dev/ttyS0)" or "COM3 (<prefix>/dosdevices/com3)".
AnsiString PortDeviceName(const AnsiString& Port);

// Built from the failure's code and the system's errors it carries, never
// from its text. Looks at the device (comm_ports::DiagnoseOpenFailure) when
// the port would not open. Failures that concern no device (the port already
// open, a thread that could not start) keep their one line.
AnsiString OpenFailureMessage(const ECommError& Failure, const TLineSettings& Settings);
