/*
 * Merges or defaults a DEVMODE through the converter of the data manager passed to SetContext.
 * SetContext must come first, since both operations fail while the manager or printer is null.
 * Each operation checks its buffer and then calls PrepareConverter, which initializes the manager
 * for the printer before asking it for the converter.
 */
#include "ddi/ZQCommonDrvConvertDevModeImp.h"

#include "ddi/DdiTrace.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "services/ClientSidePrinter.h"
#include "services/ZQMLManager.h"

namespace DDI {

namespace {

constexpr int kConsoleLocale = 1;
constexpr DWORD kConversionLoadFlags = 5;

// Public part plus the driver's private part, both as the structure itself declares them.
DWORD DevModeSize(const DEVMODEW* devMode) { return static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra; }

} // namespace

int CZQCommonDrvConvertDevModeImp::SetContext(DataMgr::CDataManagerCommon* dataManager, HANDLE printer, int privateSize)
{
    dataManager_ = dataManager;
    printer_ = printer;
    privateSize_ = privateSize;
    return 1;
}

// Returns null when the initialization fails; callers then answer FALSE without setting an error
// of their own.
ConvDev::IConvDev* CZQCommonDrvConvertDevModeImp::PrepareConverter()
{
    if (!dataManager_->Initialize(printer_, DataMgr::kCallerOther, nullptr, nullptr, kConsoleLocale, 0, nullptr,
                                  kConversionLoadFlags, 0))
        return nullptr;
    return dataManager_->GetConvDev();
}

BOOL CZQCommonDrvConvertDevModeImp::CDMConvert(LPWSTR, DEVMODEW* in, DEVMODEW* out, LONG* needed)
{
    TraceMethod("DDI::CZQCommonDrvConvertDevModeImp::CDMConvert");
    if (!in || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!dataManager_ || !printer_ || privateSize_ == 0)
        return FALSE;
    // The output must declare exactly the private size. With 1000 expected, 220 + 700 = 920 is
    // refused and needed becomes 1000; a larger sum is refused too.
    if (static_cast<DWORD>(privateSize_) != DevModeSize(out)) {
        if (needed)
            *needed = privateSize_;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    ConvDev::IConvDev* converter = PrepareConverter();
    if (!converter)
        return FALSE;
    return converter->MergeDEVMODE(in, DevModeSize(in), out, static_cast<DWORD>(privateSize_)) ? TRUE : FALSE;
}

BOOL CZQCommonDrvConvertDevModeImp::CDMDriverDefault(LPWSTR printerName, DEVMODEW*, DEVMODEW* out, LONG* needed)
{
    TraceMethod("DDI::CZQCommonDrvConvertDevModeImp::CDMDriverDefault");
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Serves as the size query, so it precedes the context check. A larger buffer is accepted
    // here.
    if (*needed < privateSize_ || !out) {
        *needed = privateSize_;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!dataManager_ || !printer_)
        return FALSE;
    ConvDev::IConvDev* converter = PrepareConverter();
    if (!converter)
        return FALSE;
    ZQLMW::CZQMLManager* language = dataManager_->GetMLManager();
    IAUDFCtrl* store = dataManager_->GetAUDFController();
    // The controller is only tested for presence; the region is applied before the defaults are
    // fetched.
    if (language && store)
        language->ApplyRegion(IsRemoteConnectionName(printerName) ? TRUE : FALSE);
    return converter->GetDefaultDEVMODE(out, static_cast<DWORD>(*needed), 1) ? TRUE : FALSE;
}

} // namespace DDI
