/*
 * Reads the product line stored for a printer and narrows it to the ones the provider handles, so
 * that callers of ProviderProductLine get Ink, UnivLIJ or Page and nothing else.
 */
#include "printticket/DeviceProductLine.h"

#include <array>

#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredProductLine.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace PTProvider {

namespace {

} // namespace

int GetProductLineFromDeviceProperty(HANDLE printer) { return DataMgr::StoredProductLine(printer); }

int ProviderProductLine(HANDLE printer)
{
    const int line = GetProductLineFromDeviceProperty(printer);
    // A missing record, read as 0, therefore ends up as Page.
    const bool keptAsItIs = line == static_cast<int>(ConvDev::ProductLine::Ink) ||
                            line == static_cast<int>(ConvDev::ProductLine::UnivLIJ);
    return keptAsItIs ? line : static_cast<int>(ConvDev::ProductLine::Page);
}

} // namespace PTProvider
