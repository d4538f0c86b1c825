/*
 * Writes a method's label to the trace log, saving the last error first and restoring it
 * afterwards.
 */
#include "ddi/DdiTrace.h"

#include "platform/LastError.h"
#include "services/TraceLog.h"

namespace DDI {

void TraceMethod(const char* label)
{
    const DWORD error = GetLastError();
    if (GetTraceMode() & kTraceModeWrite)
        WriteTraceLog(label, static_cast<const char*>(nullptr));
    SetLastError(error);
}

} // namespace DDI
