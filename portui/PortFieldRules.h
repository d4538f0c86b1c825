// The checks the port configuration dialog applies to what an administrator
// enters: server URL, host, domain and device IPv4 address.
#pragma once

#include <optional>
#include <string>

namespace zq::portui {

constexpr std::size_t kMaxHostLength = 128;
constexpr std::size_t kMaxDomainLength = 255;
inline constexpr char16_t kFixedServerPath[] = u"/QuillonWeb";

struct ServerUrlParts {
    std::u16string scheme; // "http://" or "https://"
    std::u16string host;   // with an optional colon and port number
};

// A stored server URL split into scheme and host; nothing when it is not of
// the form the dialog composes.
std::optional<ServerUrlParts> SplitServerUrl(const std::u16string& url);
bool IsValidHost(const std::u16string& host);
bool IsValidDomain(const std::u16string& domain);
bool IsValidIpv4Address(const std::u16string& address);

} // namespace zq::portui
