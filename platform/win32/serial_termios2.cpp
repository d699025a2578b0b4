// tty line settings through termios2 (see serial_tty_settings.h). This file
// must not include <termios.h>: <asm/termbits.h> defines the same names for
// the kernel's records.
#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

#include "platform/win32/serial_tty_settings.h"

namespace win32_internal::tty_settings {
namespace {

// The control bits Apply replaces. CREAD and CLOCAL, set by MakeRaw, are not among them and so
// survive each change of state.
constexpr tcflag_t kFormatBits = CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
// The rate bits are left out: the driver may round the rate, so RateClose judges it on its own.
constexpr tcflag_t kCompareCflag = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kCompareIflag = IXON | IXOFF;

bool Get(int fd, termios2* t) { return ::ioctl(fd, TCGETS2, t) == 0; }
bool Set(int fd, const termios2& t) { return ::ioctl(fd, TCSETS2, &t) == 0; }

// Accepts a rate within 2% of the wanted one, in whole numbers. For 9600, 9792 passes (192 * 100 =
// 9600 * 2) and 9793 does not. Both rates are unsigned, so the smaller is taken from the larger;
// the 64-bit products cannot overflow.
bool RateClose(DWORD wanted, speed_t actual) {
  const std::uint64_t diff = wanted > actual ? wanted - actual : actual - wanted;
  return diff * 100 <= std::uint64_t{wanted} * 2;
}

tcflag_t SizeBits(BYTE byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// With CMSPAR the parity bit is constant, and PARODD selects mark instead of space.
tcflag_t ParityBits(BYTE parity) {
  switch (parity) {
    case ODDPARITY: return PARENB | PARODD;
    case EVENPARITY: return PARENB;
    case MARKPARITY: return PARENB | CMSPAR | PARODD;
    case SPACEPARITY: return PARENB | CMSPAR;
    default: return 0;
  }
}

}  // namespace

// Returns 0 or the errno of the failed request. Rate and character format stay as found.
int MakeRaw(int fd) {
  termios2 t{};
  if (!Get(fd, &t)) return errno;
  // A break is marked in-band only while IGNBRK and BRKINT are both clear, and IGNPAR would drop
  // the bad bytes unmarked.
  t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF |
                 IXANY | IMAXBEL);
  // Errors and breaks arrive in-band, marked; a framing error is only marked
  // with INPCK on, so it stays on whatever the parity.
  t.c_iflag |= PARMRK | INPCK;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  // With VMIN at 0, a read that finds nothing could return 0, which the worker takes for a
  // hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return Set(fd, t) ? 0 : errno;
}

// Sets *rate only on success; the failures after the first Get try to put the earlier settings
// back.
DWORD Apply(int fd, const DCB& dcb, DWORD* rate) {
  termios2 before{};
  if (!Get(fd, &before)) return ERROR_GEN_FAILURE;

  termios2 wanted = before;
  wanted.c_cflag &= ~kFormatBits;
  // BOTHER makes the kernel take the rate as a plain number from c_ospeed, so it need not be a
  // standard one.
  wanted.c_cflag |= BOTHER | SizeBits(dcb.ByteSize) | ParityBits(dcb.Parity);
  if (dcb.StopBits != ONESTOPBIT) wanted.c_cflag |= CSTOPB;  // 1.5 with 5 data bits
  const DWORD rts = (dcb.Flags >> DCB_fRtsControlShift) & 3u;
  if (rts == RTS_CONTROL_HANDSHAKE) wanted.c_cflag |= CRTSCTS;
  wanted.c_ispeed = dcb.BaudRate;  // CIBAUD clear: input runs at the output rate
  wanted.c_ospeed = dcb.BaudRate;
  wanted.c_iflag &= ~(IXON | IXOFF);
  if (dcb.Flags & DCB_fOutX) wanted.c_iflag |= IXON;
  if (dcb.Flags & DCB_fInX) wanted.c_iflag |= IXOFF;
  wanted.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  wanted.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);

  if (!Set(fd, wanted)) {
    // Saved first, because restoring the settings may overwrite errno.
    const int error = errno;
    Set(fd, before);
    return error == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_GEN_FAILURE;
  }
  // The driver may silently drop what it cannot do (CMSPAR, CRTSCTS) or
  // round the rate: read back and compare.
  termios2 now{};
  const bool taken = Get(fd, &now) && RateClose(dcb.BaudRate, now.c_ospeed) &&
                     (now.c_cflag & kCompareCflag) == (wanted.c_cflag & kCompareCflag) &&
                     (now.c_iflag & kCompareIflag) == (wanted.c_iflag & kCompareIflag) &&
                     now.c_cc[VSTART] == wanted.c_cc[VSTART] && now.c_cc[VSTOP] == wanted.c_cc[VSTOP];
  if (!taken) {
    Set(fd, before);
    return ERROR_INVALID_PARAMETER;
  }
  *rate = now.c_ospeed;
  return 0;
}

// Overwrites only what the tty settings hold, so the caller fills the rest of the DCB beforehand.
// On failure the DCB is untouched.
bool Read(int fd, DCB* dcb) {
  termios2 t{};
  if (!Get(fd, &t)) return false;
  dcb->BaudRate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb->ByteSize = 5; break;
    case CS6: dcb->ByteSize = 6; break;
    case CS7: dcb->ByteSize = 7; break;
    default: dcb->ByteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB)) {
    dcb->Parity = NOPARITY;
  } else if (t.c_cflag & CMSPAR) {
    dcb->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    dcb->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  if (!(t.c_cflag & CSTOPB)) {
    dcb->StopBits = ONESTOPBIT;
  } else {
    // CSTOPB is a single bit, so the data size decides: two stop bits set with 5 data bits read
    // back as 1.5.
    dcb->StopBits = dcb->ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  }
  const DWORD rtsMask = 3u << DCB_fRtsControlShift;
  dcb->Flags &= ~(DCB_fOutxCtsFlow | DCB_fOutX | DCB_fInX);
  if (t.c_cflag & CRTSCTS) {
    // CTS flow and RTS handshake are reported together, the pairing ApplyState demands, so a state
    // read here passes that check when set again.
    dcb->Flags |= DCB_fOutxCtsFlow;
    dcb->Flags = (dcb->Flags & ~rtsMask) | (RTS_CONTROL_HANDSHAKE << DCB_fRtsControlShift);
  } else if (((dcb->Flags & rtsMask) >> DCB_fRtsControlShift) == RTS_CONTROL_HANDSHAKE) {
    // A handshake the tty no longer has becomes plain enable; a disabled RTS stays as the caller
    // had it.
    dcb->Flags = (dcb->Flags & ~rtsMask) | (RTS_CONTROL_ENABLE << DCB_fRtsControlShift);
  }
  if (t.c_iflag & IXON) dcb->Flags |= DCB_fOutX;
  if (t.c_iflag & IXOFF) dcb->Flags |= DCB_fInX;
  dcb->XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb->XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return true;
}

}  // namespace win32_internal::tty_settings
