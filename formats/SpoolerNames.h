// The names of the spooler's objects (printers, ports, print monitors): each
// is a registry key and the name of a folder below the system root, so it
// holds no path separator, no ',' (the spooler's list separator) and no
// control character, is not "." or "..", and is valid text. A new printer or
// print monitor is also named without blanks around its name, and a print
// monitor by what a file name takes (platform/spooler/NameRules.h). The
// tools, the port configuration UI and the port monitor check names by these
// rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/WideString.h"
#include "platform/spooler/NameRules.h"

namespace zq::spoolernames {

// The most UTF-16 units of a port name: the monitor's key for the port has
// room for fewer units than a printer's.
inline constexpr std::size_t kMaxPortNameUnits = 247;

namespace detail {

inline bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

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

inline std::string Quoted(std::u16string_view name) { return "'" + zq::WideToUtf8(std::u16string(name)) + "'"; }

} // namespace detail

// Why the text cannot name a spooler object of the kind ("printer", "port",
// "print monitor"); empty when it can. How long a name may be is the owner's
// to say.
inline std::string NameProblem(std::string_view kind, std::u16string_view name)
{
    const std::string what(kind);
    if (name.empty())
        return "a " + what + " needs a name; the name is empty";
    if (name == u"." || name == u"..")
        return "a " + what + " cannot be named " + zq::WideToUtf8(std::u16string(name));
    if (detail::HasLoneSurrogate(name))
        return "a " + what +
               " name must be valid text: the name is not valid UTF-8 (or holds half of a UTF-16 character)";
    for (char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == u',')
            return "a " + what + " name cannot hold '" + static_cast<char>(c) + "': \\, / and , are not allowed in " +
                   what + " names";
        if (detail::IsControl(c))
            return "a " + what + " name cannot hold control characters (here " + std::to_string(static_cast<int>(c)) +
                   ")";
    }
    return {};
}

// Why a name given for a new object of the kind begins or ends with a blank:
// the spooler keeps a name as given, so that it would name an object beside
// the one without the blanks. Empty when it does not.
inline std::string BlankEndsProblem(std::string_view kind, std::u16string_view name)
{
    if (!namerules::HasBlankEnds(name))
        return {};
    const char* where = namerules::IsBlank(name.front()) ? "begins" : "ends";
    return "a " + std::string(kind) + " name cannot begin or end with a blank (" + detail::Quoted(name) + " " + where +
           " with one); give it without the blanks around it";
}

// Why the text cannot name a new printer; empty when it can. How long a
// printer name may be is the spooler's to say.
inline std::string PrinterNameProblem(std::u16string_view name)
{
    if (std::string problem = NameProblem("printer", name); !problem.empty())
        return problem;
    return BlankEndsProblem("printer", name);
}

// Why the text cannot name a new print monitor; empty when it can. Beyond the
// printer-name rules a monitor name is held to what a file name takes.
inline std::string MonitorNameProblem(std::u16string_view name)
{
    const std::string what = "print monitor";
    if (std::string problem = NameProblem(what, name); !problem.empty())
        return problem;
    if (name.size() > namerules::kMaxMonitorNameUnits)
        return "a print monitor name is at most " + std::to_string(namerules::kMaxMonitorNameUnits) +
               " characters (UTF-16 units); this one has " + std::to_string(name.size());
    if (std::string problem = BlankEndsProblem(what, name); !problem.empty())
        return problem;
    if (const char16_t c = namerules::NotInFileNames(name))
        return "a print monitor name cannot hold '" + std::string(1, static_cast<char>(c)) +
               "': \\ / , : * ? \" < > | are not allowed in print monitor names";
    if (name.back() == u'.')
        return "a print monitor name cannot end with '.'";
    if (namerules::IsDeviceName(name))
        return "a print monitor cannot be named " + detail::Quoted(name) +
               ": CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 name devices";
    return {};
}

} // namespace zq::spoolernames
