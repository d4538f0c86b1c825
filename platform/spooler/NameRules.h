// The rules the spooler holds the names of new printers and print monitors
// to, beyond the characters every name of its objects must avoid: a name is
// kept as given, so blanks around it would make an object beside the one
// without them; and a print monitor's name is held to what the platform's
// file names take, as a monitor's installation is. The tools word the same
// rules (formats/SpoolerNames.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace zq::namerules {

// The most UTF-16 units of a print monitor name: its registry key's name.
inline constexpr std::size_t kMaxMonitorNameUnits = 255;
// Characters no file name takes, beyond \, / and the control characters.
inline constexpr std::u16string_view kNotInFileNames = u":*?\"<>|";

// A blank of any width (the space characters of Unicode, the no-break ones
// and the byte-order mark included).
inline bool IsBlank(char16_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

inline bool HasBlankEnds(std::u16string_view name)
{
    return !name.empty() && (IsBlank(name.front()) || IsBlank(name.back()));
}

// Whether the name is one of the platform's device names (CON, PRN, AUX, NUL,
// COM0 to COM9, LPT0 to LPT9, in any letter case), alone or before an
// extension or blanks.
inline bool IsDeviceName(std::u16string_view name)
{
    std::u16string_view base = name.substr(0, name.find(u'.'));
    while (!base.empty() && IsBlank(base.back()))
        base.remove_suffix(1);
    if (base.size() != 3 && base.size() != 4)
        return false;
    char16_t upper[4] = {};
    for (std::size_t i = 0; i < base.size(); ++i)
        upper[i] = base[i] >= u'a' && base[i] <= u'z' ? static_cast<char16_t>(base[i] - u'a' + u'A') : base[i];
    const std::u16string_view word(upper, 3);
    if (base.size() == 3)
        return word == u"CON" || word == u"PRN" || word == u"AUX" || word == u"NUL";
    return (word == u"COM" || word == u"LPT") && upper[3] >= u'0' && upper[3] <= u'9';
}

// The first character of the name that no file name takes, or 0.
inline char16_t NotInFileNames(std::u16string_view name)
{
    for (char16_t c : name)
        if (kNotInFileNames.find(c) != std::u16string_view::npos)
            return c;
    return 0;
}

} // namespace zq::namerules
