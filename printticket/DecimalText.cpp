/*
 * Reads a signed decimal number from the start of a text and stops at the first other character:
 * "-12pt" gives -12 and 3 characters taken.
 */
#include "printticket/DecimalText.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace PTProvider {

std::size_t ParseDecimalPrefix(std::u16string_view text, LONG* number)
{
    // One above the largest LONG, so that the smallest negative number still fits; capping at each
    // digit also keeps long inputs from overflowing.
    constexpr std::int64_t kMagnitudeLimit = static_cast<std::int64_t>(std::numeric_limits<LONG>::max()) + 1;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const std::size_t firstDigit = i;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - u'0'), kMagnitudeLimit);
    if (i == firstDigit) {
        *number = 0;
        return 0;
    }
    *number = static_cast<LONG>(negative ? -magnitude : std::min(magnitude, kMagnitudeLimit - 1));
    return i;
}

} // namespace PTProvider
