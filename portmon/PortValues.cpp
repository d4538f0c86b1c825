/*
 * Moves single port settings between strings and the registry. Both functions first check that the
 * init block, its callback table and the ports key are there, then open the port's own key,
 * transfer one value and let a SpoolerKey close the key on every return path. Nothing is cached,
 * so each call goes to the registry. Results are Win32 error codes, 0 meaning success.
 */
#include "portmon/PortValues.h"

#include <algorithm>
#include <vector>

#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Monitor.h"
#include "portmon/PortEntry.h"

namespace zq::portmon {
namespace {

constexpr DWORD kValueChars = 261;

class SpoolerKey {
public:
    SpoolerKey() = default;
    ~SpoolerKey()
    {
        // Still null when no key was opened; otherwise RegistryReachable has already vouched for
        // the init block used here.
        if (key_)
            MonitorInit()->pMonitorReg->fpCloseKey(key_, MonitorInit()->hSpooler);
    }
    SpoolerKey(const SpoolerKey&) = delete;
    SpoolerKey& operator=(const SpoolerKey&) = delete;
    HANDLE* out() { return &key_; }
    HANDLE get() const { return key_; }

private:
    HANDLE key_ = nullptr;
};

bool RegistryReachable()
{
    const MONITORINIT* init = MonitorInit();
    return init && init->pMonitorReg && PortsKey();
}

} // namespace

DWORD ReadPortValue(const std::u16string& portName, const std::u16string& valueName, std::u16string* value)
{
    if (!RegistryReachable())
        return ERROR_INVALID_HANDLE;
    const MONITORINIT* init = MonitorInit();
    SpoolerKey key;
    LONG status = init->pMonitorReg->fpOpenKey(PortsKey(), portName.c_str(), KEY_READ, key.out(), init->hSpooler);
    if (status != 0)
        return static_cast<DWORD>(status);
    std::vector<char16_t> buffer(kValueChars, u'\0');
    DWORD type = 0;
    DWORD bytes = kValueChars * sizeof(char16_t);
    status = init->pMonitorReg->fpQueryValue(key.get(), valueName.c_str(), &type,
                                             reinterpret_cast<BYTE*>(buffer.data()), &bytes, init->hSpooler);
    if (status != 0)
        return static_cast<DWORD>(status);
    if (type == REG_SZ) {
        // Registry strings need not be terminated, so the byte count bounds the scan: "80" stored
        // with its terminator gives 6 bytes, 3 units, and a text of 2.
        const std::size_t units = std::min<std::size_t>(bytes / sizeof(char16_t), kValueChars);
        value->assign(buffer.data(), WideLengthBounded(buffer.data(), units));
    }
    return 0;
}

DWORD WritePortValue(const std::u16string& portName, const std::u16string& valueName, const std::u16string& value)
{
    if (!RegistryReachable())
        return ERROR_INVALID_HANDLE;
    const MONITORINIT* init = MonitorInit();
    SpoolerKey key;
    // Unlike the read path, this creates the port's key when it is missing.
    LONG status = init->pMonitorReg->fpCreateKey(PortsKey(), portName.c_str(), 0, KEY_WRITE, nullptr, key.out(),
                                                 nullptr, init->hSpooler);
    if (status != 0)
        return static_cast<DWORD>(status);
    // The size counts the terminator: "abc" is written as 8 bytes.
    status = init->pMonitorReg->fpSetValue(key.get(), valueName.c_str(), REG_SZ,
                                           reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)), init->hSpooler);
    return static_cast<DWORD>(status);
}

} // namespace zq::portmon
