// The names, server addresses and domains of the server port monitor's ports,
// as the tools, the port configuration UI and the monitor check them. A port
// name is a registry key and the name of the port's folder, so it follows the
// rules of a printer name; a port's server URL is what every job on the port
// connects to, so one that no job could reach is refused by whoever sends it
// (the monitor itself stores the texts of its configuration as they come).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "formats/SpoolerNames.h"
#include "platform/WideString.h"

namespace zq::portaddress {

// The most UTF-16 units of a server URL (the configuration block's field less
// its terminator).
inline constexpr std::size_t kMaxServerUrlUnits = 259;
// The longest host name DNS resolves.
inline constexpr std::size_t kMaxHostUnits = 253;

namespace detail {

using spoolernames::detail::HasLoneSurrogate;
using spoolernames::detail::IsControl;

inline std::string Narrow(std::u16string_view text) { return zq::WideToUtf8(std::u16string(text)); }

inline bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Why the port part (after the host's ':') is no port number; empty when it is one.
inline std::string PortNumberProblem(std::u16string_view digits)
{
    if (digits.empty())
        return "the port number after ':' is missing";
    unsigned long value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return "the port number " + Narrow(digits) + " is not a number";
        value = value * 10 + static_cast<unsigned long>(c - u'0');
        if (value > 65535)
            return "the port number " + Narrow(digits) + " is not between 1 and 65535";
    }
    if (value == 0)
        return "the port number " + Narrow(digits) + " is not between 1 and 65535";
    return {};
}

// Whether the text is an IPv4 address of four decimal numbers 0 to 255.
inline bool IsDottedQuad(std::u16string_view text)
{
    int parts = 0;
    for (std::size_t start = 0; start <= text.size(); ++parts) {
        const std::size_t dot = std::min(text.find(u'.', start), text.size());
        const std::u16string_view part = text.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return false;
        unsigned value = 0;
        for (char16_t c : part) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + static_cast<unsigned>(c - u'0');
        }
        if (value > 255)
            return false;
        start = dot + 1;
    }
    return parts == 4;
}

// The number of 16-bit groups a run of ':'-separated groups stands for (an
// IPv4 address at its end, where `ipv4Allowed`, counts two); -1 when the run
// is not one.
inline int GroupCount(std::u16string_view run, bool ipv4Allowed)
{
    if (run.empty())
        return 0;
    int groups = 0;
    for (std::size_t start = 0; start <= run.size();) {
        const std::size_t colon = std::min(run.find(u':', start), run.size());
        const std::u16string_view group = run.substr(start, colon - start);
        if (colon == run.size() && ipv4Allowed && group.find(u'.') != std::u16string_view::npos) {
            if (!IsDottedQuad(group))
                return -1;
            return groups + 2;
        }
        if (group.empty() || group.size() > 4)
            return -1;
        for (char16_t c : group) {
            if (!IsHexDigit(c))
                return -1;
        }
        ++groups;
        start = colon + 1;
    }
    return groups;
}

// Whether the text (without its brackets) is an IPv6 address: eight groups
// of up to four hex digits, or fewer around one "::", the last two groups
// possibly written as an IPv4 address.
inline bool IsIpv6Address(std::u16string_view text)
{
    const std::size_t gap = text.find(u"::");
    if (gap == std::u16string_view::npos)
        return GroupCount(text, true) == 8;
    if (text.find(u"::", gap + 1) != std::u16string_view::npos)
        return false;
    const int before = GroupCount(text.substr(0, gap), false);
    const int after = GroupCount(text.substr(gap + 2), true);
    return before >= 0 && after >= 0 && before + after <= 7;
}

} // namespace detail

// Why the text cannot name a new port; empty when it can.
inline std::string PortNameProblem(std::u16string_view name)
{
    if (std::string problem = spoolernames::NameProblem("port", name); !problem.empty())
        return problem;
    if (name.size() > spoolernames::kMaxPortNameUnits)
        return "a port name is at most " + std::to_string(spoolernames::kMaxPortNameUnits) +
               " characters (UTF-16 units); this one has " + std::to_string(name.size());
    return spoolernames::BlankEndsProblem("port", name);
}

// The scheme's length when the URL begins with http:// or https://, in any
// letter case (a scheme is case-insensitive); 0 otherwise.
inline std::size_t SchemeLength(std::u16string_view url)
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    for (std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
        if (url.size() < scheme.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i)
            same = lower(url[i]) == scheme[i];
        if (same)
            return scheme.size();
    }
    return 0;
}

// Whether the URL's scheme is https (in any letter case).
inline bool IsHttpsUrl(std::u16string_view url) { return SchemeLength(url) == 8; }

// Why the text is no http or https URL a job could connect to: the scheme
// (in any letter case), then a host (a name of dot-separated labels of
// letters, digits, '-' and '_' that neither begin nor end with '-', or an IPv6
// address in brackets), an optional port from 1 to 65535, and a path without
// spaces or control characters; no user or password, which would be stored
// in clear with the URL. Empty when it is one.
inline std::string ServerUrlProblem(std::u16string_view url)
{
    if (url.size() > kMaxServerUrlUnits)
        return "the URL is too long: " + std::to_string(url.size()) + " UTF-16 units, at most " +
               std::to_string(kMaxServerUrlUnits);
    if (detail::HasLoneSurrogate(url))
        return "the URL is not valid text (invalid UTF-8, or half of a UTF-16 character)";
    const std::size_t schemeLength = SchemeLength(url);
    if (schemeLength == 0)
        return "the URL must begin with http:// or https://";
    const std::u16string_view rest = url.substr(schemeLength);
    const std::size_t slash = rest.find(u'/');
    std::u16string_view authority = rest.substr(0, slash);
    if (authority.find(u'@') != std::u16string_view::npos)
        return "the URL cannot hold a user or password (user:password@server): it would be stored in clear; the "
               "port's login user comes from its LoginID or the job";
    const std::u16string_view path = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash);
    for (char16_t c : path) {
        if (c == u' ' || detail::IsControl(c))
            return "the URL's path cannot hold spaces or control characters";
    }
    std::u16string_view host = authority;
    std::u16string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == u'[') {
        const std::size_t close = authority.find(u']');
        if (close == std::u16string_view::npos)
            return "the IPv6 address " + detail::Narrow(authority) + " is not closed with ']'";
        host = authority.substr(1, close - 1);
        if (host.empty())
            return "the URL names no server (the brackets are empty)";
        for (char16_t c : host) {
            if (!detail::IsHexDigit(c) && c != u':' && c != u'.')
                return "the IPv6 address [" + detail::Narrow(host) +
                       "] holds a character that is no hex digit, ':' or '.'";
        }
        if (!detail::IsIpv6Address(host))
            return "[" + detail::Narrow(host) +
                   "] is no IPv6 address (eight groups of up to four hex digits parted by ':', or fewer around one "
                   "'::')";
        const std::u16string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != u':')
                return "after the IPv6 address only ':' and a port number may follow, not " + detail::Narrow(after);
            hasPort = true;
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(u':');
        if (colon != std::u16string_view::npos) {
            if (authority.find(u':', colon + 1) != std::u16string_view::npos)
                return "the server " + detail::Narrow(authority) +
                       " holds more than one ':' (an IPv6 address is written in brackets)";
            host = authority.substr(0, colon);
            hasPort = true;
            port = authority.substr(colon + 1);
        }
        if (host.empty())
            return "the URL names no server";
        for (char16_t c : host) {
            if (c == u' ')
                return "the server name cannot hold spaces";
            if (detail::IsControl(c))
                return "the server name cannot hold control characters (here " + std::to_string(static_cast<int>(c)) +
                       ")";
            const bool allowed = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                                 c == u'-' || c == u'_' || c == u'.';
            if (!allowed)
                return "the server name cannot hold '" + detail::Narrow(std::u16string_view(&c, 1)) +
                       "': a name is made of letters, digits, '-', '_' and dots";
        }
        if (host.size() > kMaxHostUnits)
            return "the server name is longer than " + std::to_string(kMaxHostUnits) + " characters";
        // Dot-separated labels, none empty, none beginning or ending with '-'.
        for (std::size_t start = 0; start <= host.size();) {
            const std::size_t dot = std::min(host.find(u'.', start), host.size());
            const std::u16string_view label = host.substr(start, dot - start);
            if (label.empty())
                return "the server name " + detail::Narrow(host) +
                       " has an empty part (a dot at its start or end, or two dots together)";
            if (label.front() == u'-' || label.back() == u'-')
                return "the server name " + detail::Narrow(host) + " has a part that begins or ends with '-' (" +
                       detail::Narrow(label) + ")";
            start = dot + 1;
        }
    }
    if (hasPort) {
        if (std::string problem = detail::PortNumberProblem(port); !problem.empty())
            return problem;
    }
    return {};
}

// The longest domain name, and the longest part of one.
inline constexpr std::size_t kMaxDomainUnits = 255;
inline constexpr std::size_t kMaxDomainLabelUnits = 63;

// Why the text is no authentication domain of a port, as the port's dialog
// and the tools check it alike: dot-separated parts of 1 to 63 letters,
// digits, '-' and '_', each beginning and ending with a letter or digit, at
// most 255 characters in all. Empty when it is one. (No domain at all is
// given as an empty text, which the caller does not check here.)
inline std::string DomainProblem(std::u16string_view domain)
{
    if (domain.empty())
        return "the domain is empty";
    if (domain.size() > kMaxDomainUnits)
        return "the domain is longer than " + std::to_string(kMaxDomainUnits) + " characters";
    auto isAlnum = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    for (char16_t c : domain) {
        if (!isAlnum(c) && c != u'-' && c != u'_' && c != u'.') {
            if (c == u' ')
                return "the domain cannot hold spaces";
            if (detail::IsControl(c))
                return "the domain cannot hold control characters (here " + std::to_string(static_cast<int>(c)) + ")";
            if (c >= 0x80)
                return "the domain cannot hold characters beyond ASCII: it is made of letters, digits, '-', '_' and "
                       "dots";
            return "the domain cannot hold '" + std::string(1, static_cast<char>(c)) +
                   "': it is made of letters, digits, '-', '_' and dots";
        }
    }
    for (std::size_t start = 0; start <= domain.size();) {
        const std::size_t dot = std::min(domain.find(u'.', start), domain.size());
        const std::u16string_view label = domain.substr(start, dot - start);
        if (label.empty())
            return "the domain " + detail::Narrow(domain) +
                   " has an empty part (a dot at its start or end, or two dots together)";
        if (label.size() > kMaxDomainLabelUnits)
            return "a part of the domain is longer than " + std::to_string(kMaxDomainLabelUnits) + " characters";
        if (!isAlnum(label.front()) || !isAlnum(label.back()))
            return "the domain " + detail::Narrow(domain) +
                   " has a part that does not begin and end with a letter or "
                   "digit (" +
                   detail::Narrow(label) + ")";
        start = dot + 1;
    }
    return {};
}

} // namespace zq::portaddress
