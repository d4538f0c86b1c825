// The upgrade entry: opens the named printer (or the part of the name before
// its first comma) with full access and repairs it with its line's data
// manager.
#pragma once

#include "ddi/ZQCommonDrvUpgradePrinterImp.h"

namespace DDI {

class CZQUnivDrvUpgradePrinterImp : public CZQCommonDrvUpgradePrinterImp {
public:
    BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) override;
};

} // namespace DDI
