/*
 * Expands printf-like formats without calling printf. The scanner measures one conversion at a
 * time, and the main loop copies plain characters and puts the next argument in place of each
 * measured conversion. The span overload does the work; the other two forward to it, and the
 * buffer overload relies on its cut to leave room for the terminator.
 */
#include "uires/ResourceTextFormat.h"

#include <algorithm>
#include <string>

#include "platform/WideString.h"

namespace UIRes {
namespace {

constexpr std::u16string_view kFlags = u"-+ #0";
constexpr std::u16string_view kSizes = u"hlLqjztwI";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::size_t SkipWhile(std::u16string_view text, std::size_t at, bool (*pred)(char16_t))
{
    while (at < text.size() && pred(text[at]))
        ++at;
    return at;
}

// The length of the conversion that starts at the '%' at `at`, its letter
// included; 0 when no letter ends it.
std::size_t ConversionLength(std::u16string_view format, std::size_t at)
{
    // Walks the parts in their fixed order: flags, width, precision, sizes, letter. For "%-5.2lf"
    // that is "-", "5", ".2", "l" and "f", a length of 7. A "*" is skipped like digits and takes
    // no argument of its own.
    std::size_t i = at + 1;
    i = SkipWhile(format, i, [](char16_t c) { return kFlags.find(c) != std::u16string_view::npos; });
    i = i < format.size() && format[i] == u'*' ? i + 1 : SkipWhile(format, i, IsDigit);
    if (i < format.size() && format[i] == u'.') {
        ++i;
        i = i < format.size() && format[i] == u'*' ? i + 1 : SkipWhile(format, i, IsDigit);
    }
    // Size prefixes such as "l", "ll", "h", "I64", "w".
    while (i < format.size() && kSizes.find(format[i]) != std::u16string_view::npos) {
        ++i;
        // The digits belong to the "I" prefix: in "%I64u" they must be passed to reach "u", giving
        // 5.
        if (format[i - 1] == u'I')
            i = SkipWhile(format, i, IsDigit);
    }
    // A size prefix cannot also be the closing letter, so "%l" at the end of the text gives 0. A
    // space is a flag, so in "5% of" the part "% o" counts as a conversion.
    return i < format.size() && IsLetter(format[i]) ? i + 1 - at : 0;
}

} // namespace

std::u16string SFormatArgument::Text() const
{
    if (const auto* text = std::get_if<std::u16string>(&value))
        return *text;
    if (const auto* number = std::get_if<long long>(&value))
        return zq::Utf8ToWide(std::to_string(*number));
    // The variant has three alternatives, so after the two tests above this get cannot throw for a
    // normally built argument.
    return zq::Utf8ToWide(std::to_string(std::get<unsigned long long>(value)));
}

std::u16string FormatResourceText(std::u16string_view format, std::span<const SFormatArgument> arguments,
                                  DWORD capacity)
{
    std::u16string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        const std::size_t length = ConversionLength(format, i);
        if (length == 0) {
            // Only the percent sign is written here; the characters after it go through the loop
            // as ordinary text.
            out.push_back(u'%');
            continue;
        }
        if (next < arguments.size())
            out += arguments[next].Text();
        // Counts conversions even past the last argument, where they add nothing.
        ++next;
        // One less than the length, because the loop's own increment steps past the letter.
        i += length - 1;
    }
    // The test for 0 keeps capacity - 1 from wrapping to a huge size. With a capacity of 8, ten
    // characters become seven.
    out.resize(std::min<std::size_t>(out.size(), capacity == 0 ? 0 : capacity - 1));
    return out;
}

std::u16string FormatResourceText(std::u16string_view format, std::initializer_list<SFormatArgument> arguments,
                                  DWORD capacity)
{
    return FormatResourceText(format, std::span<const SFormatArgument>(arguments.begin(), arguments.size()), capacity);
}

DWORD FormatResourceText(LPWSTR buffer, DWORD capacity, std::u16string_view format,
                         std::initializer_list<SFormatArgument> arguments)
{
    if (!buffer || capacity == 0)
        return 0;
    const std::u16string text = FormatResourceText(format, arguments, capacity);
    std::copy(text.begin(), text.end(), buffer);
    // The text has at most capacity - 1 characters, so this index is inside the buffer.
    buffer[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

} // namespace UIRes
