/*
 * Answers the spooler's questions about ready media and paper names, either as a count or as a
 * filled list. Both methods build a paper-size capability object for the call, bind it to the data
 * manager from SetContext, and return the count it reports or the capability error.
 */
#include "ddi/ZQCommonDrvSplDeviceCapsImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/FunctionCapPaperSizeCommon.h"
#include "ddi/ZQCommonDrvDeviceCapabilitiesImp.h"

namespace DDI {

namespace {

// Each name occupies a fixed slot of 64 WCHARs, so ten papers need a buffer of 640 WCHARs.
constexpr DWORD kPaperNameChars = 64;

} // namespace

int CZQCommonDrvSplDeviceCapsImp::SetContext(DataMgr::CDataManagerCommon* dataManager)
{
    dataManager_ = dataManager;
    return 1;
}

DWORD CZQCommonDrvSplDeviceCapsImp::DCMediaReady(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvSplDeviceCapsImp::DCMediaReady");
    CFunctionCapPaperSizeCommon cap;
    if (!cap.InitializePaperSize(printer, devMode, dataManager_))
        return kCapabilityError;
    DWORD count = 0;
    // A null output asks only for the count, which lets the caller size its buffer before a second
    // call.
    const int ok = output ? cap.GetMediaReadyNames(&count, static_cast<WCHAR*>(output), kPaperNameChars)
                          : cap.CountMediaReady(&count);
    return ok ? count : kCapabilityError;
}

DWORD CZQCommonDrvSplDeviceCapsImp::DCPaperNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvSplDeviceCapsImp::DCPaperNames");
    CFunctionCapPaperSizeCommon cap;
    if (!cap.InitializePaperSize(printer, devMode, dataManager_))
        return kCapabilityError;
    DWORD count = 0;
    const int ok = output ? cap.GetElementNames(kSelectSelectable, &count, static_cast<WCHAR*>(output), kPaperNameChars)
                          : cap.CountElements(kSelectSelectable, &count);
    return ok ? count : kCapabilityError;
}

} // namespace DDI
