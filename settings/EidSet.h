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

} // namespace UICore
