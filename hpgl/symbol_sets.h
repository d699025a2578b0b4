// The characters a label's bytes stand for in the standard dialect, by the
// symbol set its font was given (SD/AD kind 1, CS, CA).
//
// Sets are numbered as HP-GL/2 numbers them (32 x the number of the PCL
// name plus the letter's place in the alphabet: Roman-8 "8U" is 277). Bytes
// 0x20-0x7E are ASCII in every set (HP-GL/1's national sets are drawn as
// ASCII too). The upper half is decoded for the sets below; in any other
// set, and in set 0 (HP-GL/1's ANSI ASCII, what a file that chose no set
// has), a byte of 0x7F and above is a character the set lacks. So are the
// control codes 0x80-0x9F, and bytes a set leaves free.
//
//   kAsciiSet      0  HP-GL/1 ANSI ASCII       kLatin2Set     78  ISO 8859-2
//   kUsAsciiSet   21  ASCII (0U)               kPc8Set       341  PC-8 (code page 437)
//   kRoman8Set   277  Roman-8, HP-GL/2's       kPc850Set     405  PC-850
//                     default                  kWindowsSet   629  Windows 3.1 Latin 1
//   kLatin1Set    14  ISO 8859-1
#pragma once

#include <string>

namespace hpgl::standard {

inline constexpr int kAsciiSet = 0;
inline constexpr int kLatin1Set = 14;
inline constexpr int kUsAsciiSet = 21;
inline constexpr int kLatin2Set = 78;
inline constexpr int kRoman8Set = 277;
inline constexpr int kPc8Set = 341;
inline constexpr int kPc850Set = 405;
inline constexpr int kWindowsSet = 629;

// What a character a set lacks shows as: U+25A1 WHITE SQUARE.
inline constexpr const char* kMissingCharacter = "\xE2\x96\xA1";

// Appends the character of `byte` (0x20 or above) in `set` as UTF-8.
void AppendCharacter(int set, unsigned char byte, std::string& utf8);

}  // namespace hpgl::standard
