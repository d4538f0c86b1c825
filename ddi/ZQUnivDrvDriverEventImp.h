// The driver events as the spooler delivers them to the printer interface.
#pragma once

#include "ddi/ZQCommonDrvDriverEventImp.h"

namespace DDI {

class CZQUnivDrvDriverEventImp : public CZQCommonDrvDriverEventImp {
public:
    BOOL Initialize(DWORD level, LPBYTE driverInfo) override;
    BOOL Delete(DWORD level, LPBYTE driverInfo, DWORD lParam) override;
};

} // namespace DDI
