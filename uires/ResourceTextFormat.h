// Resource texts used as formats. A format comes from an outside resource
// module, so it is never handed to printf. Each conversion ("%", any flags,
// width, precision and size, then a letter) takes the next argument the
// caller supplied and writes it as its own type, whatever the letter says: a
// text as it stands, a number in decimal. A conversion beyond the arguments
// expands to nothing, "%%" is a percent sign, and a "%" that no letter ends
// stays as written. The result is cut to capacity - 1 characters (room for
// the terminator); a capacity of 0 gives nothing.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/WinTypes.h"

namespace UIRes {

// One argument of a resource format: a text or a whole number.
struct SFormatArgument {
    SFormatArgument(std::u16string_view text) : value(std::u16string(text)) {}
    SFormatArgument(const char16_t* text) : value(std::u16string(text ? text : u"")) {}
    SFormatArgument(const std::u16string& text) : value(text) {}
    SFormatArgument(int number) : value(static_cast<long long>(number)) {}
    SFormatArgument(long number) : value(static_cast<long long>(number)) {}
    SFormatArgument(long long number) : value(number) {}
    SFormatArgument(unsigned number) : value(static_cast<unsigned long long>(number)) {}
    SFormatArgument(unsigned long number) : value(static_cast<unsigned long long>(number)) {}
    SFormatArgument(unsigned long long number) : value(number) {}

    std::u16string Text() const;

    std::variant<std::u16string, long long, unsigned long long> value;
};

std::u16string FormatResourceText(std::u16string_view format, std::span<const SFormatArgument> arguments,
                                  DWORD capacity);
std::u16string FormatResourceText(std::u16string_view format, std::initializer_list<SFormatArgument> arguments,
                                  DWORD capacity);
// Into a buffer of capacity characters, always terminated when capacity is
// not 0; the characters written without the terminator.
DWORD FormatResourceText(LPWSTR buffer, DWORD capacity, std::u16string_view format,
                         std::initializer_list<SFormatArgument> arguments);

} // namespace UIRes
