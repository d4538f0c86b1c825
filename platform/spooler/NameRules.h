// The rules the spooler holds the names of its objects to (printers, ports,
// print monitors), in one place: each name is a registry key and the name of
// a folder below the system root, so it holds no path separator, no ','
// (the spooler's list separator) and no control character, is not "." or
// "..", and is valid text. A name given to a new object is kept as given,
// so blanks around it would make an object beside the one without them; and
// a print monitor's name is held to what the platform's file names take, as a
// monitor's installation is. The tools word the same rules
// (formats/SpoolerNames.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace zq::namerules {

// The most UTF-16 units of a print monitor name: its registry key's name.
inline constexpr std::size_t kMaxMonitorNameUnits = 255;
// Characters no file name takes, beyond \, / and the control characters.
inline constexpr std::u16string_view kNotInFileNames = u":*?\"<>|";

// A control character: C0, DEL, and the C1 controls (U+0080 to U+009F), which
// a terminal acts on as it does on C0 ones.
inline bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A character that would part the name where the spooler splits names: the
// path separators and the list separator.
inline bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u','; }

// A lone half of a surrogate pair: text that came from invalid UTF-8 or was
// cut inside a character.
inline bool HasLoneSurrogate(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return true;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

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

// What keeps a text from naming an object of the spooler, by the rules every
// such name follows, with the character at fault where there is one.
enum class NameFault { None, Empty, Dots, NotText, Separator, Control, BlankEnds };
struct NameCheck {
    NameFault fault = NameFault::None;
    char16_t character = 0;
};

// The first fault of the text as the name of an object; a new object's name
// (`isNew`) is held to having no blanks around it too. How long a name may be
// is the owner's to say.
inline NameCheck CheckName(std::u16string_view name, bool isNew)
{
    if (name.empty())
        return {NameFault::Empty};
    if (name == u"." || name == u"..")
        return {NameFault::Dots};
    if (HasLoneSurrogate(name))
        return {NameFault::NotText};
    for (char16_t c : name) {
        if (IsSeparator(c))
            return {NameFault::Separator, c};
        if (IsControl(c))
            return {NameFault::Control, c};
    }
    if (isNew && HasBlankEnds(name))
        return {NameFault::BlankEnds, IsBlank(name.front()) ? name.front() : name.back()};
    return {};
}

// Whether a new print monitor may take the name: one a file name takes too.
inline bool IsNewMonitorName(std::u16string_view name)
{
    return CheckName(name, true).fault == NameFault::None && name.size() <= kMaxMonitorNameUnits &&
           !NotInFileNames(name) && name.back() != u'.' && !IsDeviceName(name);
}

} // namespace zq::namerules
