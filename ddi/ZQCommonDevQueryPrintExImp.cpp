/*
 * Traces the call and answers TRUE without looking at the query data.
 */
#include "ddi/ZQCommonDevQueryPrintExImp.h"

#include "ddi/DdiTrace.h"

namespace DDI {

BOOL CZQCommonDevQueryPrintExImp::DevQueryPrintEx(PDEVQUERYPRINT_INFO)
{
    TraceMethod("DDI::CZQCommonDevQueryPrintExImp::DevQueryPrintEx");
    return TRUE;
}

} // namespace DDI
