// Decimal numbers in ticket texts.
#pragma once

#include <string_view>

#include "platform/WinTypes.h"

namespace PTProvider {

// An optional sign and the decimal digits that follow it at the start of
// the text; 0 when there are none. A number beyond the 32-bit range is held
// at the range's end. Answers how many characters were taken (0 when no
// digit was found).
std::size_t ParseDecimalPrefix(std::u16string_view text, LONG* number);

} // namespace PTProvider
