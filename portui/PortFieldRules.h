// The checks the port configuration dialog applies to what an administrator
// enters: server URL, host and device IPv4 address. The domain is checked as
// the tools check it (formats/PortAddress.h).
#pragma once

#include <optional>
#include <string>

namespace zq::portui {

constexpr std::size_t kMaxHostLength = 128;
inline constexpr char16_t kFixedServerPath[] = u"/QuillonWeb";

struct ServerUrlParts {
    std::u16string scheme; // "http://" or "https://"
    std::u16string host;   // with an optional colon and port number
};

// A stored server URL split into scheme and host; nothing when it is not of
// the form the dialog composes.
std::optional<ServerUrlParts> SplitServerUrl(const std::u16string& url);
bool IsValidHost(const std::u16string& host);
bool IsValidIpv4Address(const std::u16string& address);

} // namespace zq::portui
