// Membership of an element id (or a function id) in a short fixed set, as the
// paper, layout and finishing rules write their conditions.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "platform/WinTypes.h"

namespace UICore {

inline bool IsOneOf(DWORD value, std::initializer_list<DWORD> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The user paper size functions 10 to 13 (width and length, in 0.1 mm and in
// 0.01 inch).
inline bool IsUserPaperFunction(DWORD functionId) { return functionId >= 10 && functionId <= 13; }

// The pages-per-sheet elements (function 20) that turn the page.
inline bool TurnsPage(DWORD eid20) { return IsOneOf(eid20, {1, 3, 4}); }

} // namespace UICore
