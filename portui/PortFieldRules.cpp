/*
 * Checks and splits the texts of a port's URL, host and IPv4 fields with regular expressions. Each
 * text is converted to UTF-8 and must match its pattern as a whole. The patterns are
 * function-local statics, built on first use and shared by later calls.
 */
#include "portui/PortFieldRules.h"

#include "platform/WideString.h"

#include <regex>

namespace zq::portui {
namespace {

// Every pattern is ASCII-only, so a text with any other character fails
// them all; matching the UTF-8 form is therefore exact.
const std::regex& UrlPattern()
{
    static const std::regex re(R"(^(https?://)([A-Za-z0-9_]*[A-Za-z0-9_\-\.\:]*[A-Za-z0-9_])/QuillonWeb$)");
    return re;
}
const std::regex& HostPattern()
{
    static const std::regex re(R"(^[A-Za-z0-9_]*[A-Za-z0-9_\-\.\:]*[A-Za-z0-9_]$)");
    return re;
}
const std::regex& Ipv4Pattern()
{
    static const std::regex re(
        R"(^(([1-9]?[0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\.){3}([1-9]?[0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$)");
    return re;
}

bool Matches(const std::u16string& text, const std::regex& re) { return std::regex_match(zq::WideToUtf8(text), re); }

} // namespace

std::optional<ServerUrlParts> SplitServerUrl(const std::u16string& url)
{
    std::smatch m;
    std::string narrow = zq::WideToUtf8(url);
    if (!std::regex_match(narrow, m, UrlPattern()))
        return std::nullopt;
    return ServerUrlParts{zq::Utf8ToWide(m[1].str()), zq::Utf8ToWide(m[2].str())};
}

bool IsValidHost(const std::u16string& host)
{
    // The length limit counts the colon and port number too.
    return !host.empty() && host.size() <= kMaxHostLength && Matches(host, HostPattern());
}

bool IsValidIpv4Address(const std::u16string& address) { return Matches(address, Ipv4Pattern()); }

} // namespace zq::portui
