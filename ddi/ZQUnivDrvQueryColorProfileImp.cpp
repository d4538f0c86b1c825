/*
 * Answers a colour-profile query through the common body, once the arguments are accepted and a
 * data manager exists for the chosen line; otherwise the answer is FALSE.
 */
#include "ddi/ZQUnivDrvQueryColorProfileImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"

namespace DDI {

BOOL CZQUnivDrvQueryColorProfileImp::DrvQueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode,
                                                          void* profile, ULONG* profileSize, ULONG* profileFlags)
{
    TraceMethod("DDI::CZQUnivDrvQueryColorProfileImp::DrvQueryColorProfile");
    if (!AcceptColorProfileQuery(printer, devMode, queryMode, profile, profileSize, profileFlags))
        return FALSE;
    auto dataManager = CreateLineDataManager(ChooseProductLine(devMode, printer));
    if (!dataManager)
        return FALSE;
    // The common body finds the manager through the context, which is cleared before the manager
    // is destroyed on return.
    SetContext(dataManager.get());
    const BOOL answer = CZQCommonDrvQueryColorProfileImp::DrvQueryColorProfile(printer, devMode, queryMode, profile,
                                                                               profileSize, profileFlags);
    SetContext(nullptr);
    return answer;
}

} // namespace DDI
