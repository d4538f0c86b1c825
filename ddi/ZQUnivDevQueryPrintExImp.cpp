/*
 * Traces the spooler's print query under this class's name and returns the common class's answer
 * unchanged.
 */
#include "ddi/ZQUnivDevQueryPrintExImp.h"

#include "ddi/DdiTrace.h"

namespace DDI {

BOOL CZQUnivDevQueryPrintExImp::DevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    TraceMethod("DDI::CZQUnivDevQueryPrintExImp::DevQueryPrintEx");
    return CZQCommonDevQueryPrintExImp::DevQueryPrintEx(info);
}

} // namespace DDI
