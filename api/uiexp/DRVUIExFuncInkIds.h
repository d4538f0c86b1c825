// The settings functions and attributes that several codes of the ink-line
// object read; what they mean is the model data's.
#pragma once

#include "platform/WinTypes.h"

namespace UIExpFunc {

inline constexpr DWORD kFunctionMedia = 1;
inline constexpr DWORD kFunctionQuality = 5;
inline constexpr DWORD kFunctionPaperSource = 7;
inline constexpr DWORD kFunctionPaper = 9;
inline constexpr DWORD kFunctionPaperChoice = 34;
inline constexpr DWORD kFunctionPaperAlternative = 35;
inline constexpr DWORD kFunctionTwoSided = 213;

// The element flag word, and the media's second flag word.
inline constexpr SHORT kAttrFlag = 27;
inline constexpr SHORT kAttrMediaFlags = 167;

inline constexpr bool HasBit(DWORD word, int bit) { return (word & (1u << bit)) != 0; }

} // namespace UIExpFunc
