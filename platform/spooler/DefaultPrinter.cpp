/*
 * Reads and writes the user's default printer as one registry string whose first comma ends the
 * printer name. Both entry points open the named printer through the spooler before relying on it,
 * so a stored name that no longer opens is reported as no default, and a name that does not open
 * is not stored. Failures go out through the last error with FALSE.
 */
#include "platform/spooler/DefaultPrinter.h"

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

#include <string>
#include <vector>

namespace {

constexpr char16_t kWindowsKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr char16_t kDeviceValue[] = u"Device";
constexpr char16_t kDeviceTail[] = u",winspool,";

BOOL Fail(DWORD error) { return zq::platform::FailWith(error, FALSE); }

std::u16string StoredDevice()
{
    WCHAR text[1024] = {};
    // One character less than the array is offered, so the zeroed last element still ends the
    // text: 2046 of 2048 bytes.
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    if (RegGetValueW(HKEY_CURRENT_USER, kWindowsKey, kDeviceValue, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
        return {};
    return text;
}

// Being able to open the printer decides the answer; a record that cannot be read still gives true
// and leaves port untouched.
bool Installed(const std::u16string& printer, std::u16string* port)
{
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr))
        return false;
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    // A record of pointers: read into storage aligned for them.
    std::vector<BYTE> buffer(needed);
    const bool read = needed > 0 && GetPrinterW(h, 2, buffer.data(), needed, &needed);
    if (read && port) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        *port = info->pPortName ? info->pPortName : u"";
    }
    ClosePrinter(h);
    return true;
}

} // namespace

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size)
{
    if (!size)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string device = StoredDevice();
    // "Office,winspool,LPT1:" gives "Office", for which needed is 7 with the terminator. Text
    // without a comma is taken whole.
    const std::u16string name = device.substr(0, device.find(u','));
    if (name.empty() || !Installed(name, nullptr))
        return Fail(ERROR_FILE_NOT_FOUND);
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    *size = needed;
    return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR printer)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return Fail(ERROR_ACCESS_DENIED);
    LSTATUS status = ERROR_SUCCESS;
    if (!printer || !*printer) {
        // The result is not kept, so clearing succeeds when no default was stored.
        RegDeleteValueW(key, kDeviceValue);
    } else {
        std::u16string port;
        if (!Installed(printer, &port)) {
            RegCloseKey(key);
            return Fail(ERROR_INVALID_PRINTER_NAME);
        }
        const std::u16string device = std::u16string(printer) + kDeviceTail + port;
        status = RegSetValueExW(key, kDeviceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                                static_cast<DWORD>((device.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(status));
}
