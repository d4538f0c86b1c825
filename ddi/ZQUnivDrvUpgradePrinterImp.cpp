/*
 * Runs the common upgrade step for one printer, with its data manager and open handle as context.
 * The answer is TRUE on every path, so an unknown level, a missing name or a printer that does not
 * open simply skips the step.
 */
#include "ddi/ZQUnivDrvUpgradePrinterImp.h"

#include <string>

#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"

namespace DDI {

namespace {

constexpr DWORD kUpgradeLevel1 = 1;
constexpr DWORD kUpgradeLevel2 = 2;

// Tries the whole name first, then the part before the first comma: "Office,2" is retried as
// "Office". A name without a comma gets no second try.
ScopedPrinter OpenUpgradedPrinter(LPCWSTR name)
{
    if (ScopedPrinter printer = OpenPrinterFor(name, PRINTER_ALL_ACCESS))
        return printer;
    const std::u16string full(name);
    const std::size_t comma = full.find(u',');
    if (comma == std::u16string::npos)
        return nullptr;
    return OpenPrinterFor(full.substr(0, comma).c_str(), PRINTER_ALL_ACCESS);
}

} // namespace

BOOL CZQUnivDrvUpgradePrinterImp::DrvUpgradePrinter(DWORD level, LPBYTE info)
{
    TraceMethod("DDI::CZQUnivDrvUpgradePrinterImp::DrvUpgradePrinter");
    if ((level != kUpgradeLevel1 && level != kUpgradeLevel2) || !info)
        return TRUE;
    // Both levels open with the printer name.
    LPCWSTR name = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info)->pPrinterName;
    if (!name)
        return TRUE;
    ScopedPrinter printer = OpenUpgradedPrinter(name);
    if (!printer)
        return TRUE;
    auto dataManager = CreateLineDataManager(ChoosePrinterLine(printer.get()));
    if (!dataManager)
        return TRUE;
    SetContext(dataManager.get(), printer.get());
    CZQCommonDrvUpgradePrinterImp::DrvUpgradePrinter(level, info);
    SetContext(nullptr, nullptr);
    return TRUE;
}

} // namespace DDI
