/*
 * Checks a job-attribute query, then lends the common body a data manager of the chosen line and
 * returns its answer. A rejected query or a missing manager gives FALSE.
 */
#include "ddi/ZQUnivDrvQueryJobAttributesImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"

namespace DDI {

BOOL CZQUnivDrvQueryJobAttributesImp::DrvQueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info)
{
    TraceMethod("DDI::CZQUnivDrvQueryJobAttributesImp::DrvQueryJobAttributes");
    if (!AcceptJobAttributesQuery(printer, devMode, level, info))
        return FALSE;
    auto dataManager = CreateLineDataManager(ChooseProductLine(devMode, printer));
    if (!dataManager)
        return FALSE;
    // Set only for the common call, since the manager ends with this method.
    SetContext(dataManager.get());
    const BOOL answer = CZQCommonDrvQueryJobAttributesImp::DrvQueryJobAttributes(printer, devMode, level, info);
    SetContext(nullptr);
    return answer;
}

} // namespace DDI
