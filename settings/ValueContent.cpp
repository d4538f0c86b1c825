/*
 * Reads numbers from node content while keeping the fraction that an integer view would lose.
 */
#include "settings/ValueContent.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/WideString.h"

namespace UICore {

bool ReadValueDouble(const CCoreBaseInfo* holder, double* value)
{
    const CCoreBaseInfo* node = holder ? holder->FirstChildOfKind(NodeKind::Value) : nullptr;
    if (!node || !value)
        return false;
    // The order matters: a stored double first, then the text, then the integer. Text "2.5" thus
    // gives 2.5 before the whole number is looked at.
    if (node->GetDoubleValue(kSelfKind, value))
        return true;
    if (!node->TextContent().empty()) {
        *value = ParseDoubleText(node->TextContent());
        return true;
    }
    LONG whole = 0;
    if (!node->GetIntValue(kSelfKind, &whole))
        return false;
    *value = static_cast<double>(whole);
    return true;
}

bool IsFractionalNumberText(const std::u16string& text, double* value)
{
    bool marked = false;
    for (char16_t c : text) {
        // strtod also reads hexadecimal, and the E in "0x1E" would pass for an exponent mark and
        // give 30.
        if (c == u'x' || c == u'X')
            return false;
        marked = marked || c == u'.' || c == u'e' || c == u'E';
    }
    if (!marked)
        return false;
    const std::string narrow = zq::WideToUtf8(text);
    char* end = nullptr;
    const double number = std::strtod(narrow.c_str(), &end);
    // strtod skips leading blanks but stops at trailing ones, so "2.5 " needs this step to reach
    // its end.
    while (end != narrow.c_str() && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n'))
        ++end;
    // Refuses text with no number at its start, leftovers as in "2.5mm", and overflow such as
    // "1e999", which becomes infinite.
    if (end == narrow.c_str() || *end != '\0' || !std::isfinite(number))
        return false;
    if (value)
        *value = number;
    return true;
}

double ParseDoubleText(const std::u16string& text) { return std::strtod(zq::WideToUtf8(text).c_str(), nullptr); }

} // namespace UICore
