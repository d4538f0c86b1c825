/*
 * Answers a program's request for a printer's DEVMODE by calling the driver's own UI module. The
 * module is found through the driver record of the printer handle, and its
 * DrvDocumentPropertySheets entry is called up to twice with one shared header: first for the
 * size, then to fill the caller's buffer. Callers get the size, IDOK or -1 with a last error.
 */
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/WinUser.h"

namespace {

using SheetsEntry = LONG (*)(PPROPSHEETUI_INFO, LPARAM);

constexpr LONG kFailed = -1;

// The driver's configuration module, which holds the printer driver UI
// entries, loaded; null with the last error set.
zq::ScopedModule LoadConfigurationModule(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    // No size means the query itself failed, and its last error is left for the caller.
    if (needed == 0)
        return nullptr;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed))
        return nullptr;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    if (!driver->pConfigFile || !*driver->pConfigFile) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return nullptr;
    }
    // The path points into buffer, so the library has to be loaded before buffer goes out of
    // scope.
    return zq::ScopedModule(LoadLibraryW(driver->pConfigFile));
}

} // namespace

LONG DocumentPropertiesW(HWND, HANDLE printer, LPWSTR deviceName, LPDEVMODEW out, LPDEVMODEW in, DWORD mode)
{
    try {
        zq::ScopedModule module = LoadConfigurationModule(printer);
        if (!module)
            return kFailed;
        SheetsEntry sheets = nullptr;
        if (!zq::BindProc(module.get(), "DrvDocumentPropertySheets", sheets))
            return zq::platform::FailWith<LONG>(ERROR_PROC_NOT_FOUND, kFailed);
        std::u16string name;
        // The header keeps a pointer into name, which therefore lives outside this branch until
        // the last driver call.
        if (!deviceName && zq::PrinterNameOfHandle(printer, name))
            deviceName = name.data();
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer;
        header.pszPrinterName = deviceName;
        header.pdmIn = in;
        header.pdmOut = out;
        // With cbOut and fMode still zero this call asks for the size in bytes; zero or less
        // counts as failure.
        const LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
        if (size <= 0)
            return zq::platform::FailWith<LONG>(ERROR_INVALID_DATA, kFailed);
        if (mode == 0 || !out)
            return size;
        // The driver's own sheet is not shown from here.
        if (mode & DM_PROMPT)
            return zq::platform::FailWith<LONG>(ERROR_NOT_SUPPORTED, kFailed);
        header.cbOut = static_cast<DWORD>(size);
        header.fMode = mode;
        // Without a DEVMODE of the caller's the driver merges the printer's
        // current one, so that the caller gets the user's printing
        // preferences rather than the driver's bare defaults.
        std::vector<BYTE> current;
        if (!in || !(mode & DM_IN_BUFFER)) {
            if (auto handle = zq::spooler::FindPrinterHandle(printer))
                current = zq::spooler::JobDevMode(*handle);
            if (!current.empty()) {
                // The driver reads current during the second call, so the vector is declared
                // outside this block. When the printer has no DEVMODE to offer, the header stays
                // as the caller's arguments set it.
                header.pdmIn = reinterpret_cast<DEVMODEW*>(current.data());
                header.fMode |= DM_IN_BUFFER;
            }
        }
        if (sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0)
            return IDOK;
        return zq::platform::FailWith<LONG>(ERROR_INVALID_DATA, kFailed);
    } catch (...) {
        // Exceptions stop here, since callers expect a LONG and a last error; whatever was thrown
        // is reported as lack of memory.
        return zq::platform::FailWith<LONG>(ERROR_NOT_ENOUGH_MEMORY, kFailed);
    }
}
