/*
 * Answers two capability queries, ready media and paper names, with a data manager chosen for each
 * call. Both methods wrap their common body in a lambda and leave the checks, the context and its
 * clearing to RunForLine.
 */
#include "ddi/ZQUnivDrvSplDeviceCapsImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "ddi/ZQCommonDrvDeviceCapabilitiesImp.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

namespace DDI {

template <class Call>
DWORD CZQUnivDrvSplDeviceCapsImp::RunForLine(HANDLE printer, const DEVMODEW* devMode, Call&& call)
{
    // Only missing arguments set the last error here; when no manager can be made, the same error
    // value is returned and the last error is not set by this method.
    if (!printer || !devMode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kCapabilityError;
    }
    auto dataManager = CreateLineDataManager(ChooseProductLine(devMode, printer));
    if (!dataManager)
        return kCapabilityError;
    // The call must run between these two SetContext lines, because the manager is destroyed on
    // return.
    SetContext(dataManager.get());
    const DWORD answer = call();
    SetContext(nullptr);
    return answer;
}

DWORD CZQUnivDrvSplDeviceCapsImp::DCMediaReady(HANDLE printer, LPWSTR device, WORD index, void* output,
                                               DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQUnivDrvSplDeviceCapsImp::DCMediaReady");
    return RunForLine(printer, devMode, [&] {
        return CZQCommonDrvSplDeviceCapsImp::DCMediaReady(printer, device, index, output, devMode);
    });
}

DWORD CZQUnivDrvSplDeviceCapsImp::DCPaperNames(HANDLE printer, LPWSTR device, WORD index, void* output,
                                               DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQUnivDrvSplDeviceCapsImp::DCPaperNames");
    return RunForLine(printer, devMode, [&] {
        return CZQCommonDrvSplDeviceCapsImp::DCPaperNames(printer, device, index, output, devMode);
    });
}

} // namespace DDI
