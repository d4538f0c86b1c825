/*
 * Registers the monitor library, loads it, adds a port through an Xcv call and then writes the
 * port's values straight into the registry. The constructor runs these steps in order and stops at
 * the first failure, leaving a message in error_ and monitor_ empty. Write can be called again
 * later to change the values, and Value reads them back from the same registry key, so a test can
 * see what the monitor stored.
 */
#include "tests/portui/MonitorPort.h"

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"

#include <filesystem>
#include <vector>

namespace zq::test {
namespace {

// Room for 260 units and a terminator. A longer value makes the read fail, and Value then returns
// nothing.
constexpr DWORD kValueUnits = 261;

std::u16string PortKey(const std::u16string& port)
{
    return std::u16string(zq::kMonitorsKey) + u"\\" + kMonitorName + u"\\Ports\\" + port;
}

// Opens the Xcv object with administrator access, runs one command and returns a single Win32
// code, with zero for success.
DWORD RunXcv(const std::u16string& object, const char16_t* command, const std::u16string& input)
{
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    std::u16string name = object;
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(name.data(), &xcv, &defaults))
        return GetLastError();
    BYTE output[4] = {};
    DWORD needed = 0;
    DWORD status = 0;
    BOOL ok = XcvDataW(xcv, command, reinterpret_cast<PBYTE>(const_cast<char16_t*>(input.c_str())),
                       static_cast<DWORD>((input.size() + 1) * sizeof(char16_t)), output, sizeof(output), &needed,
                       &status);
    // Failure has two channels: the call itself may fail, or it may succeed and carry the
    // monitor's status. The last error is read before ClosePrinter can change it.
    DWORD result = ok ? status : GetLastError();
    ClosePrinter(xcv);
    return result;
}

// Opens the port's key without creating it, so the port must have been added first. Otherwise the
// open error is returned.
DWORD WriteValue(const std::u16string& port, const char16_t* valueName, const std::u16string& text)
{
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, PortKey(port).c_str(), 0, KEY_SET_VALUE, &key);
    if (status != 0)
        return static_cast<DWORD>(status);
    status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

} // namespace

// On failure the local monitor pointer is released on return and ready() stays false.
MonitorPort::MonitorPort(std::u16string port, const PortValues& values) : port_(std::move(port))
{
    const std::filesystem::path library = std::filesystem::path(ZQ_BUILD_LIB_DIR) / "libzqcpmon.so";
    if (DWORD rc = zq::AddPrintMonitor(kMonitorName, Utf8ToWide(library.string())); rc != 0) {
        error_ = "AddPrintMonitor: " + std::to_string(rc);
        return;
    }
    auto monitor = zq::LoadedPrintMonitor::Load(kMonitorName, error_);
    if (!monitor)
        return;
    if (DWORD rc = RunXcv(std::u16string(u",XcvMonitor ") + kMonitorName, u"AddPort", port_); rc != 0) {
        error_ = "AddPort: " + std::to_string(rc);
        return;
    }
    if (DWORD rc = Write(values); rc != 0) {
        error_ = "writing the port values: " + std::to_string(rc);
        return;
    }
    // Handed over last, so ready() is true only when the port exists and its values were written.
    monitor_ = std::move(monitor);
}

MonitorPort::~MonitorPort() = default;

DWORD MonitorPort::Write(const PortValues& values)
{
    // The rows point into the caller's values and are used only during this call.
    const std::pair<const char16_t*, const std::u16string*> rows[] = {
        {u"URL1", &values.url},
        {u"AllowChangeURL", &values.allowChange},
        {u"DomainName", &values.domain},
        {u"DeviceAddress", &values.address},
        {u"LoginMode", &values.loginMode},
        {u"LoginID", &values.loginId},
    };
    for (const auto& [valueName, text] : rows) {
        // Stops at the first failure; rows already written keep their new text.
        if (DWORD rc = WriteValue(port_, valueName, *text); rc != 0)
            return rc;
    }
    return 0;
}

std::optional<std::u16string> MonitorPort::Value(const char16_t* valueName) const
{
    std::vector<char16_t> buffer(kValueUnits, 0);
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    // A missing key, a missing value, a type other than REG_SZ and a text too long for the buffer
    // all give the same empty result.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, PortKey(port_).c_str(), valueName, RRF_RT_REG_SZ, nullptr, buffer.data(),
                     &bytes) != 0)
        return std::nullopt;
    return std::u16string(buffer.data());
}

} // namespace zq::test
