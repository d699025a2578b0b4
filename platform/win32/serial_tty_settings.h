// The line settings of a tty (bit rate, character format, flow control), read
// and written through termios2 so that any bit rate works, including those
// without a B-constant (BOTHER). Kept apart from <termios.h>, whose
// definitions clash with the kernel's termios2 header.
#pragma once

#include "platform/win32/comm.h"

namespace win32_internal::tty_settings {

// Raw mode with in-band error marks (PARMRK, INPCK; breaks and parity or
// framing errors neither ignored nor turned into signals), no echo, no
// line editing, no output processing, modem lines ignored (CLOCAL). Bit
// rate, character format and flow control stay as they were. 0 or errno.
int MakeRaw(int fd);

// Applies BaudRate, ByteSize, Parity, StopBits, CTS/RTS handshake,
// fOutX/fInX and XonChar/XoffChar; the caller has checked the DCB. The
// device is read back: a value it did not take (a rate it cannot make
// within 2 %, mark or space parity without CMSPAR, ...) restores the
// previous settings and fails with ERROR_INVALID_PARAMETER. The rate the
// device actually runs at is stored in *rate. 0 or a Win32 error.
DWORD Apply(int fd, const DCB& dcb, DWORD* rate);

// Fills the DCB members that Apply writes from the device. False when the
// device cannot be asked.
bool Read(int fd, DCB* dcb);

}  // namespace win32_internal::tty_settings
