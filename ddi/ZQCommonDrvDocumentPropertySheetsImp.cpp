/*
 * Answers document property requests in two ways: a silent merge of the caller's DEVMODE, and a
 * property sheet. The merge and a confirmed sheet both end in WriteOutput, which builds the
 * converter's record in memory of its own before it touches the caller's buffer. SetContext has to
 * come first, since the merge needs the data manager and Init the sheets manager. The sheet's
 * later callbacks do not read these members: SetResult finds the manager again through the
 * PROPSHEETUI_INFO.
 */
#include "ddi/ZQCommonDrvDocumentPropertySheetsImp.h"

#include <cstring>
#include <memory>
#include <new>

#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/StoredUserData.h"
#include "ddi/DdiTrace.h"
#include "ddi/PropertySheetSteps.h"
#include "ui/framework/PropertySheetsManagerUniv.h"

namespace DDI {

namespace {

// How SimpleDocumentProperties opens the printer's data manager: the
// caller kind of everything but the device sheet, no data file, item ids,
// console locale, converter mode or component folder, model-load flags 4,
// location mode 0.
constexpr DWORD kSimpleLoadFlags = 4;

// Either bit is enough; a call with neither DM_UPDATE nor DM_COPY gets no DEVMODE back.
bool WantsOutput(DWORD mode) { return (mode & (DM_UPDATE | DM_COPY)) != 0; }

DWORD DevModeSize(const DEVMODEW* devMode)
{
    // The driver's private part follows the public one, so both count: dmSize 220 with
    // dmDriverExtra 1000 gives 1220. A null DEVMODE counts as 0 bytes.
    return devMode ? static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra : 0;
}

const DEVMODEW* InputDevMode(const DOCUMENTPROPERTYHEADER& header)
{
    // Without DM_IN_BUFFER the caller's pdmIn is ignored, even when it is not null.
    return (header.fMode & DM_IN_BUFFER) ? header.pdmIn : nullptr;
}

// The record the converter made, written whole into the caller's buffer
// when it is large enough; -1 and nothing written otherwise.
template <class Fill>
LONG WriteOutput(ConvDev::IConvDev& converter, DEVMODEW* out, DWORD outSize, Fill&& fill, bool failWhenUnfilled)
{
    const DWORD size = converter.GetDEVMODESize();
    // With a record of 1220 bytes, an outSize of 1219 is refused before anything is built.
    if (!out || outSize < size)
        return kSheetFailed;
    // Zeroed, so that bytes the converter does not fill reach the caller as 0. The nothrow form
    // turns a lack of memory into a failed call instead of an exception.
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[size]());
    if (!record)
        return kSheetFailed;
    // A record that was not filled never reaches the caller. The silent merge then reports
    // failure, while SetResult still reports success.
    if (!fill(reinterpret_cast<DEVMODEW*>(record.get()), size))
        return failWhenUnfilled ? kSheetFailed : kSheetDone;
    std::memcpy(out, record.get(), size);
    return kSheetDone;
}

} // namespace

int CZQCommonDrvDocumentPropertySheetsImp::SetContext(UIProc::CPropertySheetsManagerUniv* manager,
                                                      DataMgr::CDataManagerCommon* dataManager,
                                                      std::optional<DWORD> callerOutSize)
{
    manager_ = manager;
    dataManager_ = dataManager;
    callerOutSize_ = callerOutSize;
    return 1;
}

LONG CZQCommonDrvDocumentPropertySheetsImp::SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header)
{
    TraceMethod("DDI::CZQCommonDrvDocumentPropertySheetsImp::SimpleDocumentProperties");
    if (!header || !dataManager_)
        return kSheetFailed;
    // Runs before the output test, so a call that wants no DEVMODE still fails when the data
    // manager cannot be initialised for the printer.
    if (!dataManager_->Initialize(header->hPrinter, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                                  kSimpleLoadFlags, 0))
        return kSheetFailed;
    if (!WantsOutput(header->fMode))
        return kSheetDone;
    ConvDev::IConvDev* converter = dataManager_->GetConvDev();
    if (!converter)
        return kSheetFailed;
    const DEVMODEW* in = InputDevMode(*header);
    // A size given to SetContext wins over cbOut, even when that size is 0.
    const DWORD outSize = callerOutSize_.value_or(header->cbOut);
    return WriteOutput(
        *converter, header->pdmOut, outSize,
        [&](DEVMODEW* record, DWORD size) { return converter->MergeDEVMODE(in, DevModeSize(in), record, size) != 0; },
        true);
}

LONG CZQCommonDrvDocumentPropertySheetsImp::Init(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header)
{
    TraceMethod("DDI::CZQCommonDrvDocumentPropertySheetsImp::Init");
    if (!info || !header || !manager_)
        return kSheetFailed;
    SSheetOpening opening;
    opening.printer = header->hPrinter;
    opening.printerName = header->pszPrinterName;
    opening.mayChangeSettings = (header->fMode & kNoPermissionMode) ? 0 : 1;
    opening.callerKind = DataMgr::kCallerOther;
    opening.devMode = InputDevMode(*header);
    return OpenSheet(info, *manager_, opening);
}

LONG CZQCommonDrvDocumentPropertySheetsImp::GetInfoHeader(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header,
                                                          LPARAM lParam)
{
    TraceMethod("DDI::CZQCommonDrvDocumentPropertySheetsImp::GetInfoHeader");
    if (!header)
        return kSheetFailed;
    return FillInfoHeader(info, header->pszPrinterName, lParam);
}

LONG CZQCommonDrvDocumentPropertySheetsImp::SetResult(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header,
                                                      LPARAM lParam)
{
    TraceMethod("DDI::CZQCommonDrvDocumentPropertySheetsImp::SetResult");
    auto* result = reinterpret_cast<PSETRESULT_INFO>(lParam);
    if (!info || !header || !result)
        return kSheetFailed;
    UIProc::CPropertySheetsManagerCommon* manager = SheetsManagerOf(info);
    DataMgr::CDataManagerCommon* dataManager = SheetDataManager(manager);
    if (!dataManager)
        return kSheetFailed;
    // Done before the test for applied pages, so these records are saved even when no page was
    // applied or no DEVMODE is wanted.
    if (KeepsStoredUserData(*dataManager)) {
        DataMgr::CDataManagerUserDataHost host(*dataManager);
        DataMgr::CStoredUserData records(host);
        records.SaveConfidentialJobData();
        records.SaveUserAuthData(DataMgr::kSaveAfterDocumentSheet);
    }
    info->Result = static_cast<ULONG_PTR>(result->Result);
    // Each of these three cases is a normal end: info->Result is already set and the caller's
    // DEVMODE stays as it was.
    if (!manager->AnyPageApplied() || !WantsOutput(header->fMode) || !header->pdmOut)
        return kSheetDone;
    ConvDev::IConvDev* converter = dataManager->GetConvDev();
    if (!converter)
        return kSheetFailed;
    return WriteOutput(
        *converter, header->pdmOut, header->cbOut,
        [&](DEVMODEW* record, DWORD size) { return converter->GetDEVMODE(record, size) != 0; }, false);
}

LONG CZQCommonDrvDocumentPropertySheetsImp::Destroy(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER, LPARAM)
{
    TraceMethod("DDI::CZQCommonDrvDocumentPropertySheetsImp::Destroy");
    return DestroySheet(info);
}

LONG CZQCommonDrvDocumentPropertySheetsImp::GetIcon(PPROPSHEETUI_INFO, PDOCUMENTPROPERTYHEADER, LPARAM)
{
    TraceMethod("DDI::CZQCommonDrvDocumentPropertySheetsImp::GetIcon");
    return kSheetFailed;
}

} // namespace DDI
