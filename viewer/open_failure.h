// The message of a port that the capture could not open: the component's own
// message as its first line, and a second line that names the device and
// says why (not there, no permission, busy, a setting the driver refused).
#pragma once

#include "platform/vcl/sysutils.h"
#include "platform/win32/types.h"
#include "viewer/line_settings.h"

// The device a port setting stands for, as the user knows it: a device path
// as it is; "COM1 (/dev/ttyS0)" or "COM3 (<prefix>/dosdevices/com3)".
AnsiString PortDeviceName(const AnsiString& Port);

// ComponentMessage is ECommError's text; LastError what CreateFileA left.
// Looks at the device (see serial_devices::DiagnoseOpenFailure) when the port
// would not open.
AnsiString OpenFailureMessage(const AnsiString& ComponentMessage, const TLineSettings& Settings,
                              DWORD LastError);
