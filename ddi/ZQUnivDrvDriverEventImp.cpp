/*
 * Traces the driver's initialize and delete events and returns the common class's answer
 * unchanged; no product line is chosen and no data manager made here.
 */
#include "ddi/ZQUnivDrvDriverEventImp.h"

#include "ddi/DdiTrace.h"

namespace DDI {

BOOL CZQUnivDrvDriverEventImp::Initialize(DWORD level, LPBYTE driverInfo)
{
    TraceMethod("DDI::CZQUnivDrvDriverEventImp::Initialize");
    return CZQCommonDrvDriverEventImp::Initialize(level, driverInfo);
}

BOOL CZQUnivDrvDriverEventImp::Delete(DWORD level, LPBYTE driverInfo, DWORD lParam)
{
    TraceMethod("DDI::CZQUnivDrvDriverEventImp::Delete");
    return CZQCommonDrvDriverEventImp::Delete(level, driverInfo, lParam);
}

} // namespace DDI
