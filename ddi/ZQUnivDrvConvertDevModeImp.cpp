/*
 * Prepares a DEVMODE conversion or a driver default before the common class carries it out. Each
 * method checks its buffers, opens the printer, picks the product line and creates that line's
 * data manager, then passes both to the base through SetContext. The data manager and printer
 * handle live only for the call, so the context must be set again each time.
 */
#include "ddi/ZQUnivDrvConvertDevModeImp.h"

#include "datamgr/PrivateRecords.h"
#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "services/ClientSidePrinter.h"

namespace DDI {

namespace {

constexpr int kPrivateSize = static_cast<int>(ConvDev::kDevModeSize);

// A printer reached over another server converts only when a region is
// active for it there.
bool RemoteWithoutRegion(LPCWSTR printerName, HANDLE printer)
{
    if (!IsRemoteConnectionName(printerName))
        return false;
    DWORD region = 0;
    DWORD type = 0;
    DWORD read = 0;
    // A failed read, or a value that isn't exactly a DWORD in size, counts as region 0, so a
    // remote printer is then refused.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"ActiveRegionInfo"), &type, reinterpret_cast<LPBYTE>(&region),
                        sizeof(region), &read) != ERROR_SUCCESS ||
        read != sizeof(region))
        region = 0;
    return region == 0;
}

} // namespace

BOOL CZQUnivDrvConvertDevModeImp::CDMConvert(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed)
{
    TraceMethod("DDI::CZQUnivDrvConvertDevModeImp::CDMConvert");
    if (!in || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The output's public and private parts must add up to exactly the private size; a larger
    // DEVMODE is refused too. This is checked before the printer is opened, so a caller asking for
    // the size needs no valid name.
    if (static_cast<DWORD>(out->dmSize) + out->dmDriverExtra != ConvDev::kDevModeSize) {
        if (needed)
            *needed = kPrivateSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    ScopedPrinter printer = OpenPrinterFor(printerName);
    if (!printer)
        return FALSE;
    // The input DEVMODE takes part in choosing the line here, whereas CDMDriverDefault goes by the
    // printer alone.
    auto dataManager = CreateLineDataManager(ChooseProductLine(in, printer.get()));
    if (!dataManager || RemoteWithoutRegion(printerName, printer.get()))
        return FALSE;
    SetContext(dataManager.get(), printer.get(), kPrivateSize);
    return CZQCommonDrvConvertDevModeImp::CDMConvert(printerName, in, out, needed);
}

BOOL CZQUnivDrvConvertDevModeImp::CDMDriverDefault(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed)
{
    TraceMethod("DDI::CZQUnivDrvConvertDevModeImp::CDMDriverDefault");
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // On entry needed holds the buffer size the caller offers, so it can't be null, unlike in
    // CDMConvert. A null output is answered with the required size.
    if (*needed < kPrivateSize || !out) {
        *needed = kPrivateSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    ScopedPrinter printer = OpenPrinterFor(printerName);
    if (!printer)
        return FALSE;
    auto dataManager = CreateLineDataManager(ChoosePrinterLine(printer.get()));
    if (!dataManager || RemoteWithoutRegion(printerName, printer.get()))
        return FALSE;
    SetContext(dataManager.get(), printer.get(), kPrivateSize);
    return CZQCommonDrvConvertDevModeImp::CDMDriverDefault(printerName, in, out, needed);
}

} // namespace DDI
