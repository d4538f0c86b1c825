/*
 * Fills a format in one pass from left to right, taking the arguments in order. The result is
 * built aside and moved to the output only after every check has passed.
 */
#include "ui/resources/ResourceTextFormat.h"

#include <string_view>

namespace UIRes {
namespace {

// Length of the text conversion at the start of rest (after the '%'), or 0.
std::size_t TextConversionLength(std::u16string_view rest)
{
    if (rest.starts_with(u"s"))
        return 1;
    if (rest.starts_with(u"ls") || rest.starts_with(u"ws"))
        return 2;
    return 0;
}

} // namespace

bool FormatResourceText(const std::u16string& format, const std::vector<std::u16string>& arguments, DWORD capacity,
                        std::u16string& out)
{
    // Cleared before the format is read, so out must not be the same string as format or one of
    // the arguments.
    out.clear();
    std::u16string result;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            result.push_back(format[i]);
            continue;
        }
        const std::u16string_view rest = std::u16string_view(format).substr(i + 1);
        if (rest.starts_with(u"%")) {
            result.push_back(u'%');
            ++i;
            continue;
        }
        const std::size_t length = TextConversionLength(rest);
        // A lone '%' at the end also has length 0 and fails; surplus arguments are ignored.
        if (length == 0 || next >= arguments.size())
            return false;
        result += arguments[next++];
        i += length;
    }
    // Capacity counts a terminator: 5 admits at most 4 characters.
    if (capacity == 0 || result.size() >= capacity)
        return false;
    out = std::move(result);
    return true;
}

} // namespace UIRes
