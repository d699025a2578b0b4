// The prefix: where the Windows installation that the tool expects lives.
//
// PLOTIX_PREFIX (default ~/.plotix) holds drive_c/, which is drive C:, and
// dosdevices/comN, a symbolic link to the device node of COMn. COMn without a
// link is /dev/ttyS(n-1).
//
// DOS paths map by drive letter and backslash; every component that exists
// is matched without regard to letter case, so "c:\PLOTIX" and "c:\plotix\"
// name one folder. Components that do not exist keep their spelling. A native
// absolute path ("/tmp/x.HPG") is used as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prefix {

inline constexpr int kHighestComPort = 256;

// The one reading of a port name: "COM7", "com7" or "\\.\COM12" give 7 or
// 12; anything else gives 0. The number is plain decimal from 1 to
// kHighestComPort without leading zeros, sign or blanks, as the system
// names its ports.
int ComPortNumber(std::string_view name);

std::string Root();  // the prefix folder, without a trailing slash
std::string ComLinkPath(int portNo);    // <prefix>/dosdevices/comN
std::string ComDevicePath(int portNo);  // what COMn opens
// Makes COMn of this process open the device at `path` instead of what the
// prefix says, until defined again; an empty path removes the definition.
// The prefix on disk is not touched (the program's own DefineDosDevice).
void DefineComDevice(int portNo, const std::string& path);
// "C:\plotix\2403051407.HPG" -> "<prefix>/drive_c/PLOTIX/2403051407.HPG"
// (with the spelling of the folder on disk), whatever road of ".." leads
// there. Empty in, empty out; a name that holds a NUL byte maps to the empty
// name, which names no file.
std::string NativePath(const std::string& path);

// Makes a fresh prefix ready, as installing the system and then a program
// would have: the prefix, drive_c/ (drive C:), dosdevices/ (the COM port
// links) and each of `folders` (DOS or native paths) with every folder above
// it. What exists is kept; a folder that exists in another letter case is
// that folder, so no second folder differing only in case is ever made. A
// name holding a NUL byte is refused (EINVAL). Returns an empty text when every folder exists
// afterwards, else "<native folder>: <reason>" for the first one that could not be made.
std::string Prepare(const std::vector<std::string>& folders);

}  // namespace prefix
