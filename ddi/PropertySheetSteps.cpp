/*
 * Opens, describes and closes a printer property sheet around one sheets manager, whose address
 * travels in the sheet's UserData. OpenWithNewManager creates and owns the manager while the
 * caller's commonInit runs; OpenSheet does the opening work and turns an exception into -1. On
 * success ownership passes to UserData, from where SheetsManagerOf reads it back and DestroySheet
 * deletes it. The opening steps depend on order: the package is initialised first, the engine
 * settings and stored records follow, and the pages are created last over that state.
 */
#include "ddi/PropertySheetSteps.h"

#include <new>

#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/StoredUserData.h"
#include "ddi/ModuleInstance.h"
#include "ddi/ProductLine.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/ClientSidePrinter.h"
#include "settings/UICore.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/PropertySheetsManagerUniv.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace DDI {

namespace {

constexpr WORD kTitleFromPrinterName = 0x0004;
constexpr DWORD kStoredUserDataOn = 0x1;
constexpr DWORD kResultPending = 0;

// A failed opening step; the opening answers -1 for it.
struct SSheetStepFailed {};

// Turns a failed check into an exception, so that the opening steps read as a straight list and
// OpenSheet has a single place that answers -1.
void Require(bool ok)
{
    if (!ok)
        throw SSheetStepFailed{};
}

// The record's own line for the sheets manager: the ink line and the third
// line as stored, the page line for everything else (no record included).
int SheetsManagerLine(HANDLE printer)
{
    // A record that holds neither of the two lines kept here gives the page line, so
    // SetProductLine receives one of three values whatever the record says.
    const WORD line = GetProductLineFromDeviceProperty(printer);
    if (line == DataMgr::kProductLineInk || line == DataMgr::kProductLineUnivLIJ)
        return line;
    return DataMgr::kProductLinePage;
}

// 1 when the user may administer the named printer.
DWORD AdministratorElement(LPCWSTR printerName)
{
    if (!printerName || !*printerName)
        return 0;
    // The right is tested by asking for it: the spooler refuses the open when the user lacks
    // administer access. The handle serves no other purpose and is closed at once.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults))
        return 0;
    ClosePrinter(printer);
    return 1;
}

// 1 only for a printer reached as a client whose despooling switch is 1.
DWORD DespoolingElement(DataMgr::CDataManagerCommon& dataManager, HANDLE printer)
{
    if (!printer || !IsClientSidePrinter(dataManager.GetPrinterInfo2()))
        return 0;
    DWORD value = 0;
    DWORD type = 0;
    DWORD read = 0;
    // A value of another size counts as not set. A two-byte value, for example, gives read = 2
    // against the 4 expected, and the answer is 0 even if those bytes hold 1.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"EMFDespoolingSetting"), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof(value), &read) != ERROR_SUCCESS ||
        read != sizeof(value))
        return 0;
    return value == 1 ? 1 : 0;
}

// Keeps the remaining engine arguments identical for the settings made before the pages appear;
// just the function and its element differ.
void SetElement(UICore::CUICore& engine, DWORD functionId, DWORD eid)
{
    engine.SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
}

// Each Require leaves by exception, and nothing is undone here. The manager belongs to the caller,
// who has to drop it after a failure.
void OpenSheetSteps(PPROPSHEETUI_INFO info, UIProc::CPropertySheetsManagerUniv& manager, const SSheetOpening& opening)
{
    Require(manager.Initialize(opening.printer, opening.printerName, opening.mayChangeSettings, opening.callerKind) !=
            0);
    DataMgr::CDataManagerCommon* dataManager = SheetDataManager(&manager);
    Require(dataManager != nullptr);
    // Only the device sheet insists on a property converter; a document sheet opens without one.
    Require(!opening.deviceSheet || dataManager->GetConvProp() != nullptr);
    UICore::CUICore* engine = dataManager->GetUICore();
    Require(engine != nullptr);

    SetElement(*engine, kAdministratorFunction, AdministratorElement(opening.printerName));
    SetElement(*engine, kDespoolingFunction, DespoolingElement(*dataManager, opening.printer));
    if (!opening.deviceSheet) {
        // The sheet opens on what the caller passed; a DEVMODE the converter
        // refuses leaves the printer's settings in place.
        const DEVMODEW* in = opening.devMode;
        // The size handed over covers the public part and the driver's private part behind it:
        // dmSize 220 with dmDriverExtra 1000 gives 1220. Without an input DEVMODE the converter is
        // still called, with null and size 0.
        if (ConvDev::IConvDev* converter = dataManager->GetConvDev())
            converter->SetDEVMODEtoUICore(in, in ? static_cast<DWORD>(in->dmSize) + in->dmDriverExtra : 0, nullptr,
                                          ConvDev::kListOnly, 0);
    }
    // The device sheet loads the stored records regardless of the capability bit, a document sheet
    // only when the printer keeps them. This comes after the input DEVMODE has been applied, so
    // the records are loaded over those settings.
    if (opening.deviceSheet || KeepsStoredUserData(*dataManager)) {
        DataMgr::CDataManagerUserDataHost host(*dataManager);
        DataMgr::CStoredUserData(host).LoadStoredUserData();
    }
    if (UIProc::CUIProcManagerCommon* uiManager = manager.GetPackage()->GetUIProcManager())
        uiManager->BuildLanguageList();

    // The pointer is converted to the common base before it becomes an integer, because
    // SheetsManagerOf turns the integer back into that same base type. Storing the derived address
    // would break the round trip if the two addresses differed. It is set before the pages are
    // created, so a failure in page creation leaves it filled and the caller must clear it.
    info->UserData = reinterpret_cast<ULONG_PTR>(static_cast<UIProc::CPropertySheetsManagerCommon*>(&manager));
    info->Result = kResultPending;
    const int created = opening.deviceSheet ? manager.CreateDevicePages(info->hComPropSheet, info->pfnComPropSheet)
                                            : manager.CreatePages(info->hComPropSheet, info->pfnComPropSheet);
    Require(created != 0);
}

} // namespace

DataMgr::CDataManagerCommon* SheetDataManager(const UIProc::CPropertySheetsManagerCommon* manager)
{
    UIProc::CUIDataPackageCommon* package = manager ? manager->GetPackage() : nullptr;
    // The cast gives null both for a missing data manager and for one that is not a view, so
    // callers need a single null test for the whole chain.
    auto* view = package ? dynamic_cast<UIProc::CDataManagerUIView*>(package->GetDataManager()) : nullptr;
    return view ? view->Get() : nullptr;
}

bool KeepsStoredUserData(DataMgr::CDataManagerCommon& dataManager)
{
    // Only bit 0 counts: a capability value of 0x5 answers true, 0x4 answers false, and so does a
    // missing summary.
    const DataMgr::CLogPrinterCommon* summary = dataManager.GetLogPrinter();
    return summary != nullptr && (summary->PrinterCapsCommon2() & kStoredUserDataOn) != 0;
}

LONG OpenSheet(PPROPSHEETUI_INFO info, UIProc::CPropertySheetsManagerUniv& manager, const SSheetOpening& opening)
{
    try {
        OpenSheetSteps(info, manager, opening);
        return kSheetDone;
    } catch (...) {
        return kSheetFailed;
    }
}

LONG OpenWithNewManager(PPROPSHEETUI_INFO info, HANDLE printer,
                        const std::function<LONG(UIProc::CPropertySheetsManagerUniv*)>& commonInit)
{
    std::unique_ptr<UIProc::CPropertySheetsManagerUniv> manager;
    try {
        manager = std::make_unique<UIProc::CPropertySheetsManagerUniv>();
        manager->SetProductLine(SheetsManagerLine(printer));
    } catch (...) {
        info->UserData = 0;
        return kSheetFailed;
    }
    // The unique_ptr still owns the manager during this call, so an exception from commonInit
    // deletes it as well. The callback must not keep or delete the pointer when it fails.
    const LONG result = commonInit(manager.get());
    if (result == kSheetFailed) {
        // OpenSheet may already have stored the manager's address. It is cleared because the
        // manager is deleted on return, and a later DestroySheet would otherwise delete it a
        // second time.
        info->UserData = 0;
        return kSheetFailed;
    }
    manager.release(); // UserData holds it until the sheet is destroyed
    return result;
}

UIProc::CPropertySheetsManagerCommon* SheetsManagerOf(const PROPSHEETUI_INFO* info)
{
    return info ? reinterpret_cast<UIProc::CPropertySheetsManagerCommon*>(info->UserData) : nullptr;
}

LONG FillInfoHeader(PPROPSHEETUI_INFO info, LPWSTR printerName, LPARAM lParam)
{
    auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
    if (!info || !header)
        return kSheetFailed;
    header->Flags = kTitleFromPrinterName;
    // The header takes the pointer itself, so the printer name must stay valid for as long as the
    // header is in use.
    header->pTitle = printerName;
    header->hInst = GetModuleInstance();
    header->IconID = 0;
    return kSheetDone;
}

LONG DestroySheet(PPROPSHEETUI_INFO info)
{
    if (!info || !info->UserData)
        return kSheetFailed;
    delete SheetsManagerOf(info);
    // With UserData cleared, a repeated call fails at the check above and does not delete the
    // manager twice.
    info->UserData = 0;
    return kSheetDone;
}

} // namespace DDI
