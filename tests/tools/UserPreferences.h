// The user's printing preferences of a printer, as the spooler keeps them
// (level 9): the DEVMODE's bytes, empty when the user has none; and their
// removal.
#pragma once

#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"

namespace zq::test {

inline std::vector<BYTE> UserPreferences(const std::string& printer)
{
    std::u16string name(printer.begin(), printer.end());
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return {};
    DWORD needed = 0;
    GetPrinterW(handle, 9, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    std::vector<BYTE> devMode;
    if (needed != 0 && GetPrinterW(handle, 9, record.data(), needed, &needed)) {
        if (const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_9W*>(record.data())->pDevMode) {
            const auto* bytes = reinterpret_cast<const BYTE*>(stored);
            devMode.assign(bytes, bytes + stored->dmSize + stored->dmDriverExtra);
        }
    }
    ClosePrinter(handle);
    return devMode;
}

// Takes away the user's printing preferences of the printer, as the spooler
// does for a null DEVMODE at level 9: the printer's sheets and documents then
// start again from its defaults, as a printer just added does. False when the
// printer cannot be opened or the preferences stay.
inline bool ClearUserPreferences(const std::string& printer)
{
    std::u16string name(printer.begin(), printer.end());
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return false;
    PRINTER_INFO_9W none{};
    const bool cleared = SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&none), 0) != FALSE;
    ClosePrinter(handle);
    return cleared && UserPreferences(printer).empty();
}

} // namespace zq::test
