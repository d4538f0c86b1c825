// The names of the spooler's objects (printers, ports, print monitors), in
// the words of the tools, the port configuration UI and the port monitor: the
// rules themselves are the spooler's (platform/spooler/NameRules.h). A new
// printer, port or print monitor is also named without blanks around its
// name, and a print monitor by what a file name takes.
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

using namerules::HasLoneSurrogate;
using namerules::IsControl;

inline std::string Quoted(std::u16string_view name) { return "'" + zq::WideToUtf8(std::u16string(name)) + "'"; }

} // namespace detail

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

// Why the text cannot name a spooler object of the kind ("printer", "port",
// "print monitor"), in words; empty when it can. A name given to a new
// object (`isNew`) may not begin or end with a blank either. How long a name
// may be is the owner's to say.
inline std::string NameProblem(std::string_view kind, std::u16string_view name, bool isNew = false)
{
    using namerules::NameFault;
    const std::string what(kind);
    const namerules::NameCheck check = namerules::CheckName(name, isNew);
    switch (check.fault) {
    case NameFault::None: return {};
    case NameFault::Empty: return "a " + what + " needs a name; the name is empty";
    case NameFault::Dots: return "a " + what + " cannot be named " + zq::WideToUtf8(std::u16string(name));
    case NameFault::NotText:
        return "a " + what +
               " name must be valid text: the name is not valid UTF-8 (or holds half of a UTF-16 character)";
    case NameFault::Separator:
        return "a " + what + " name cannot hold '" + static_cast<char>(check.character) +
               "': \\, / and , are not allowed in " + what + " names";
    case NameFault::Control:
        return "a " + what + " name cannot hold control characters (here " +
               std::to_string(static_cast<int>(check.character)) + ")";
    case NameFault::BlankEnds: return BlankEndsProblem(kind, name);
    }
    return {};
}

// Why the text cannot name a new printer; empty when it can. How long a
// printer name may be is the spooler's to say.
inline std::string PrinterNameProblem(std::u16string_view name) { return NameProblem("printer", name, true); }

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
