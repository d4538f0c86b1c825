// The checks the port configuration dialog applies to what an administrator
// enters: server URL, host and device IPv4 address. The domain is checked as
// the tools check it (formats/PortAddress.h). The tools that configure a port
// apply the same checks, so they live here, beside the port's address rules.
#pragma once

#include <optional>
#include <regex>
#include <string>

#include "platform/WideString.h"

namespace zq::portui {

constexpr std::size_t kMaxHostLength = 128;
inline constexpr char16_t kFixedServerPath[] = u"/QuillonWeb";

struct ServerUrlParts {
    std::u16string scheme; // "http://" or "https://"
    std::u16string host;   // a name or an IPv6 address in brackets, with an optional colon and port number
};

namespace detail {

// Every pattern is ASCII-only, so a text with any other character fails
// them all; matching the UTF-8 form is therefore exact.
inline const std::regex& UrlPattern()
{
    static const std::regex re(
        R"(^(https?://)(\[[0-9A-Fa-f:.]+\](:[0-9]+)?|[A-Za-z0-9_]*[A-Za-z0-9_\-\.\:]*[A-Za-z0-9_])/QuillonWeb$)");
    return re;
}
inline const std::regex& HostPattern()
{
    static const std::regex re(R"(^(\[[0-9A-Fa-f:.]+\](:[0-9]+)?|[A-Za-z0-9_]*[A-Za-z0-9_\-\.\:]*[A-Za-z0-9_])$)");
    return re;
}
inline const std::regex& Ipv4Pattern()
{
    static const std::regex re(
        R"(^(([1-9]?[0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\.){3}([1-9]?[0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$)");
    return re;
}

inline bool Matches(const std::u16string& text, const std::regex& re)
{
    return std::regex_match(zq::WideToUtf8(text), re);
}

} // namespace detail

// A stored server URL split into scheme and host; nothing when it is not of
// the form the dialog composes.
inline std::optional<ServerUrlParts> SplitServerUrl(const std::u16string& url)
{
    std::smatch m;
    const std::string narrow = zq::WideToUtf8(url);
    if (!std::regex_match(narrow, m, detail::UrlPattern()))
        return std::nullopt;
    return ServerUrlParts{zq::Utf8ToWide(m[1].str()), zq::Utf8ToWide(m[2].str())};
}

inline bool IsValidHost(const std::u16string& host)
{
    return !host.empty() && host.size() <= kMaxHostLength && detail::Matches(host, detail::HostPattern());
}

inline bool IsValidIpv4Address(const std::u16string& address)
{
    return detail::Matches(address, detail::Ipv4Pattern());
}

} // namespace zq::portui
