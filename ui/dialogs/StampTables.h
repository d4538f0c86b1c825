// The functions and messages of the two stamp slots, by their role in the
// stamp dialogs. Slot 1 has no bitmap path and only three style switches: a
// role a slot lacks holds 0.
#pragma once

#include <array>

#include "platform/WinTypes.h"

namespace UIProc {

inline constexpr int kStampStyleCount = 5;

struct SStampFunctionIds {
    DWORD first;  // first function of the stamp range
    DWORD choice; // the stamp (a list function of built-in and user stamps)
    DWORD text;   // string of at most 64 characters
    DWORD path;   // bitmap file of a picture stamp, at most 288 characters
    DWORD type;   // 1 built-in text, 2 text, 3 picture
    DWORD layout; // the text layout; 51 allows three lines
    DWORD color;  // not recorded into a stored user stamp in some colour modes
    std::array<DWORD, kStampStyleCount> styles;
    DWORD last;        // last function of the stamp range
    DWORD lock;        // 1: the administrator locked the stamp settings
    DWORD adminChoice; // the administrator's stamp, sharing the stamp's elements
};

struct SStampMessageIds {
    DWORD nameMissing;
    DWORD textMissing;
    DWORD fileUnreadable;
    DWORD fileTooLarge;
    DWORD fileNoPicture;
    DWORD userListFull;
    DWORD adminListFull;
    DWORD confirmOverwrite;
    DWORD confirmDelete;
};

namespace StampType {
inline constexpr DWORD BuiltInText = 1, Text = 2, Picture = 3;
} // namespace StampType

namespace StampId {
inline constexpr DWORD NewStamp = 9999, FirstUser = 10000, FirstAdmin = 20000;
} // namespace StampId

inline constexpr DWORD kThreeLineLayout = 51;
inline constexpr DWORD kFunctionLock = 170;
inline constexpr DWORD kFunctionMayAdminister = 110;
inline constexpr int kStampTextMax = 64;
inline constexpr int kStampPathMax = 288;
inline constexpr int kStampNameMax = 31;
inline constexpr int kStampFaceMax = 32;

// clang-format off
inline constexpr SStampFunctionIds kStampFunctions[2] = {
    {40, 40, 41, 42, 43, 44, 51, {52, 53, 54, 55, 56}, 72, 185, 186},
    {411, 411, 412, 0, 439, 413, 418, {419, 420, 421, 0, 0}, 440, 187, 188},
};
inline constexpr SStampMessageIds kStampMessages[2] = {
    {27, 28, 11, 12, 13, 9, 51, 8, 10},
    {93, 94, 209, 209, 209, 91, 95, 90, 92},
};
// clang-format on

inline const SStampFunctionIds& StampFunctions(int slot) { return kStampFunctions[slot == 1 ? 1 : 0]; }
inline const SStampMessageIds& StampMessages(int slot) { return kStampMessages[slot == 1 ? 1 : 0]; }

} // namespace UIProc
