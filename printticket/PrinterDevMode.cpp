/*
 * Copies a printer's current DEVMODE into a buffer of the caller. The spooler is asked first for
 * the size of the level 2 information and then for the data.
 */
#include "printticket/PrinterDevMode.h"

#include <new>

#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace PTProvider {

HRESULT ReadPrinterDevMode(HANDLE printer, std::vector<BYTE>& record)
{
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return E_FAIL;
    try {
        std::vector<BYTE> info(needed);
        if (!GetPrinterW(printer, 2, info.data(), needed, &needed))
            return E_FAIL;
        // pDevMode points into info, so the record must be copied before info is destroyed.
        const DEVMODEW* devMode = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
        // The driver's private data follows the public part directly: 220 and 1000 bytes give a
        // record of 1220.
        const DWORD size = devMode ? static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra : 0;
        if (size == 0)
            return E_FAIL;
        const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
        record.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    return S_OK;
}

} // namespace PTProvider
