// The real port monitor loaded the way the spooler loads it, with one port
// whose values an installation has written: what the dialog reaches through
// the platform's Xcv calls.
#pragma once

#include "platform/spooler/Monitor.h"

#include <memory>
#include <optional>
#include <string>

namespace zq::test {

inline constexpr char16_t kMonitorName[] = u"Orvix_Quillon";

struct PortValues {
    std::u16string url;
    std::u16string allowChange = u"1";
    std::u16string domain;
    std::u16string address;
    std::u16string loginMode = u"0";
    std::u16string loginId;
};

class MonitorPort {
public:
    // Registers and loads libzqcpmon.so and adds the port; the caller must be
    // an administrator (ZQ_USER) and own a fresh system root.
    MonitorPort(std::u16string port, const PortValues& values);
    ~MonitorPort();

    bool ready() const { return monitor_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::u16string& name() const { return port_; }

    // Writes the values as an installation would; a Win32 code.
    DWORD Write(const PortValues& values);

    // A value of the port as the registry holds it; nothing when missing.
    std::optional<std::u16string> Value(const char16_t* valueName) const;

private:
    std::u16string port_;
    std::unique_ptr<zq::LoadedPrintMonitor> monitor_;
    std::string error_;
};

} // namespace zq::test
