// The names and server addresses of the server port monitor's ports, as the
// tools, the port configuration UI and the monitor itself check them. A port
// name is a registry key and the name of the port's folder, so it follows the
// rules of a printer name; a port's server URL is what every job on the port
// connects to, so one that no job could reach is refused where it is stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/WideString.h"

namespace zq::portaddress {

// The most UTF-16 units of a server URL (the configuration block's field less
// its terminator).
inline constexpr std::size_t kMaxServerUrlUnits = 259;
// The longest host name DNS resolves.
inline constexpr std::size_t kMaxHostUnits = 253;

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

} // namespace detail

// Why the text cannot name a port; empty when it can. (How long a name may
// be is the monitor's to say: its registry key has room for fewer units than
// a printer's.)
inline std::string PortNameProblem(std::u16string_view name)
{
    if (name.empty())
        return "a port needs a name; the name is empty";
    if (name == u"." || name == u"..")
        return "a port cannot be named " + detail::Narrow(name);
    if (detail::HasLoneSurrogate(name))
        return "a port name must be valid text (invalid UTF-8, or half of a UTF-16 character)";
    for (char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == u',')
            return std::string("a port name cannot hold '") + static_cast<char>(c) +
                   "': \\, / and , are not allowed in port names";
        if (detail::IsControl(c))
            return "a port name cannot hold control characters (here " + std::to_string(static_cast<int>(c)) + ")";
    }
    return {};
}

// Why the text is no http or https URL a job could connect to: the scheme,
// then a host (a name or IPv4 address, or an IPv6 address in brackets) without
// spaces, control characters or broken text, an optional port from 1 to
// 65535, and a path without spaces or control characters. Empty when it is one.
inline std::string ServerUrlProblem(std::u16string_view url)
{
    if (url.size() > kMaxServerUrlUnits)
        return "the URL is too long: " + std::to_string(url.size()) + " UTF-16 units, at most " +
               std::to_string(kMaxServerUrlUnits);
    if (detail::HasLoneSurrogate(url))
        return "the URL is not valid text (invalid UTF-8, or half of a UTF-16 character)";
    std::u16string_view rest;
    if (url.substr(0, 7) == u"http://")
        rest = url.substr(7);
    else if (url.substr(0, 8) == u"https://")
        rest = url.substr(8);
    else
        return "the URL must begin with http:// or https://";
    const std::size_t slash = rest.find(u'/');
    std::u16string_view authority = rest.substr(0, slash);
    // A user and password before the server ("user:password@server") are
    // the client's to send; only their characters are checked.
    if (const std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
        for (char16_t c : authority.substr(0, at)) {
            if (c == u' ' || detail::IsControl(c))
                return "the URL's user part cannot hold spaces or control characters";
        }
        authority = authority.substr(at + 1);
    }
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
            if (c == u'[' || c == u']' || c == u'?' || c == u'#' || c == u'\\')
                return std::string("the server name cannot hold '") + static_cast<char>(c) + "'";
        }
        if (host.size() > kMaxHostUnits)
            return "the server name is longer than " + std::to_string(kMaxHostUnits) + " characters";
    }
    if (hasPort) {
        if (std::string problem = detail::PortNumberProblem(port); !problem.empty())
            return problem;
    }
    return {};
}

} // namespace zq::portaddress
