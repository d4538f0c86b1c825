// Prepares and removes the data the driver shares between its queues when the
// driver package itself is installed or removed: the compiled models, the
// settings store's data file, the configuration copies in the data folder and
// the driver's keys in the store and the registry.
#pragma once

#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDrvDriverEventImp : public IDrvDriverEventImp {
public:
    // FALSE without driver information; TRUE without work below level 3.
    BOOL Initialize(DWORD level, LPBYTE driverInfo) override;
    BOOL Delete(DWORD level, LPBYTE driverInfo, DWORD lParam) override;
};

// True when "SOFTWARE\ORVIX\PRINTER\" followed by the name can only name a key
// of that driver: a name that is empty or holds a path separator could reduce
// to the key every driver shares, or reach another driver's.
bool IsOwnDriverKeyName(LPCWSTR driverName);

} // namespace DDI
