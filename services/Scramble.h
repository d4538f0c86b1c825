// Reversible in-place character transforms that keep short texts of stored
// records from standing as plain text. They are no protection: each transform
// is its own inverse and needs no key.
//
// Modes: 0 unchanged; 1 reverse the bit order of every character, then invert
// it; 2 invert every bit. Wide texts transform each 16-bit character as a
// whole, narrow texts each byte. The length is measured before the transform;
// the terminator is never touched. Any other mode answers false and leaves the
// text as it was; a null text answers false.
#pragma once

#include "platform/WinTypes.h"

namespace zq::services {

enum ScrambleMode : int {
    kScrambleNone = 0,
    kScrambleReverseInvert = 1,
    kScrambleInvert = 2,
};

} // namespace zq::services

bool ScrambleStringW(WCHAR* text, int mode);
bool UnscrambleStringW(WCHAR* text, int mode);
bool ScrambleStringA(char* text, int mode);
bool UnscrambleStringA(char* text, int mode);
