/*
 * Runs a printer's device property sheet and saves what the user confirms. Init opens the sheet on
 * the manager given to SetContext, so SetContext has to come first; SetResult later finds the
 * manager through the sheet's own info. When a page was applied, SetResult starts from the stored
 * or default record, rebuilds it with the current settings, puts back the items that are fixed,
 * writes it to the printer and publishes the change.
 */
#include "ddi/ZQCommonDrvDevicePropertySheetsImp.h"

#include <array>
#include <new>
#include <utility>
#include <vector>

#include "datamgr/ConvProp.h"
#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/StoredDeviceProperty.h"
#include "datamgr/StoredUserData.h"
#include "ddi/DdiTrace.h"
#include "ddi/PropertySheetSteps.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "settings/UICore.h"
#include "ui/framework/PropertySheetsManagerUniv.h"

namespace DDI {

namespace {

constexpr DWORD kFixedItemsFlag = 0x10;
constexpr DWORD kFixedItemOn = 1;
// The switches that fix the items below, and the one forced with them.
constexpr DWORD kFixedSwitchA = 152, kFixedSwitchB = 154, kFixedCompanion = 158;
// Items the stored record keeps across an apply while it is fixed, in the
// order they are read and written back.
constexpr std::array<DWORD, 16> kFixedItems = {155, 156, 157, 160, 161, 164, 162, 163,
                                               165, 151, 166, 167, 168, 198, 199, 200};

using KeptItems = std::vector<std::pair<DWORD, LONG>>;

LONG Item(ConvDev::IConvProp& property, const std::vector<BYTE>& record, DWORD itemId)
{
    LONG value = 0;
    property.GetPROPERTYItem(record.data(), static_cast<DWORD>(record.size()), itemId, &value);
    return value;
}

// The printer's stored record when it is valid, else the default record;
// empty when neither can be had.
std::vector<BYTE> StartingRecord(ConvDev::IConvProp& property, HANDLE printer)
{
    // The converter decides the record size, so the buffer fits its format. SetResult tests for
    // the empty vector as the failure signal.
    std::vector<BYTE> record(property.GetPROPERTYSize());
    if (DataMgr::ReadStoredOrDefaultProperty(printer, property, record.data(), static_cast<DWORD>(record.size())) ==
        DataMgr::StoredPropertySource::None)
        record.clear();
    return record;
}

// A record whose fixing switches are both on with the flag set forces the
// switches into the engine and keeps its fixed items; the items to keep.
KeptItems FixStoredItems(ConvDev::IConvProp& property, DataMgr::CDataManagerCommon& dataManager,
                         const std::vector<BYTE>& record)
{
    // All three conditions must hold. Flags of 0x12 with both switches at 1 qualify, since 0x12
    // contains bit 0x10; flags of 0x02, or a switch at 0, return an empty list and leave the
    // engine untouched.
    const LONG switchA = Item(property, record, kFixedSwitchA);
    const LONG switchB = Item(property, record, kFixedSwitchB);
    const LONG companion = Item(property, record, kFixedCompanion);
    DWORD flags = 0;
    property.GetPROPERTYFlags(record.data(), static_cast<DWORD>(record.size()), &flags);
    if (switchA != kFixedItemOn || switchB != kFixedItemOn || !(flags & kFixedItemsFlag))
        return {};
    dataManager.SetItemValue(kFixedSwitchA, kFixedItemOn);
    dataManager.SetItemValue(kFixedSwitchB, kFixedItemOn);
    // Unlike the two switches, which are set to 1, the companion goes in with whatever value the
    // record holds.
    dataManager.SetItemValue(kFixedCompanion, static_cast<DWORD>(companion));
    KeptItems kept;
    // The values are copied out now because SetResult reuses the same buffer for the new record.
    for (DWORD itemId : kFixedItems)
        kept.emplace_back(itemId, Item(property, record, itemId));
    return kept;
}

} // namespace

// The manager is borrowed, not owned, and Init fails while it is null.
int CZQCommonDrvDevicePropertySheetsImp::SetContext(UIProc::CPropertySheetsManagerUniv* manager)
{
    manager_ = manager;
    return 1;
}

LONG CZQCommonDrvDevicePropertySheetsImp::Init(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header)
{
    TraceMethod("DDI::CZQCommonDrvDevicePropertySheetsImp::Init");
    if (!info || !header || !manager_)
        return kSheetFailed;
    SSheetOpening opening;
    opening.printer = header->hPrinter;
    opening.printerName = header->pszPrinterName;
    // A user without permission still gets the sheet, but it is opened as one that may not change
    // settings.
    opening.mayChangeSettings = (header->Flags & DPS_NOPERMISSION) ? 0 : 1;
    opening.callerKind = DataMgr::kCallerDeviceSheet;
    opening.deviceSheet = true;
    return OpenSheet(info, *manager_, opening);
}

LONG CZQCommonDrvDevicePropertySheetsImp::GetInfoHeader(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header,
                                                        LPARAM lParam)
{
    TraceMethod("DDI::CZQCommonDrvDevicePropertySheetsImp::GetInfoHeader");
    if (!header)
        return kSheetFailed;
    return FillInfoHeader(info, header->pszPrinterName, lParam);
}

LONG CZQCommonDrvDevicePropertySheetsImp::SetResult(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam)
{
    TraceMethod("DDI::CZQCommonDrvDevicePropertySheetsImp::SetResult");
    auto* result = reinterpret_cast<PSETRESULT_INFO>(lParam);
    if (!info || !header || !result || !header->hPrinter)
        return kSheetFailed;
    UIProc::CPropertySheetsManagerCommon* manager = SheetsManagerOf(info);
    DataMgr::CDataManagerCommon* dataManager = SheetDataManager(manager);
    if (!dataManager || !dataManager->GetFilePathManager())
        return kSheetFailed;
    // Comes before the test for applied pages, so the user data is saved even when no page was
    // applied.
    if (KeepsStoredUserData(*dataManager)) {
        DataMgr::CDataManagerUserDataHost host(*dataManager);
        DataMgr::CStoredUserData(host).SaveUserAuthData(DataMgr::kSaveAfterDeviceSheet);
    }
    // Set ahead of the exits below, so the sheet's caller gets its result for an unapplied sheet
    // and for a later failure too.
    info->Result = static_cast<ULONG_PTR>(result->Result);
    if (!manager->AnyPageApplied())
        return kSheetDone;

    dataManager->GetConvDevWithProperty();
    ConvDev::IConvProp* property = dataManager->GetConvProp();
    UICore::CUICore* engine = dataManager->GetUICore();
    if (!property || !engine)
        return kSheetFailed;
    std::vector<BYTE> record;
    try {
        record = StartingRecord(*property, header->hPrinter);
    } catch (const std::bad_alloc&) {
        return kSheetFailed;
    }
    if (record.empty())
        return kSheetFailed;
    // Has to run before GetPROPERTY, while the record still holds the old items and so that the
    // switches are in the engine for the rebuild. A fixed record with item 155 at 7 yields the
    // pair (155, 7), and 7 is written back afterwards.
    const KeptItems kept = FixStoredItems(*property, *dataManager, record);
    const DWORD size = static_cast<DWORD>(record.size());
    // A record that could not be made or stored is not announced either:
    // the directory would describe settings the printer does not have.
    if (property->GetPROPERTY(record.data(), size, 0) != 1)
        return kSheetFailed;
    // Written after the rebuild, which would otherwise replace the kept values. An empty list
    // changes nothing.
    for (const auto& [itemId, value] : kept)
        property->SetPROPERTYItem(record.data(), size, itemId, value);
    if (StoreDeviceProperty(header->hPrinter, record.data(), size) != ERROR_SUCCESS)
        return kSheetFailed;
    // The result is ignored: the record is already stored, so a failed directory update does not
    // fail the sheet.
    PublishPrinter(header->hPrinter);
    return kSheetDone;
}

LONG CZQCommonDrvDevicePropertySheetsImp::Destroy(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER, LPARAM)
{
    TraceMethod("DDI::CZQCommonDrvDevicePropertySheetsImp::Destroy");
    return DestroySheet(info);
}

LONG CZQCommonDrvDevicePropertySheetsImp::GetIcon(PPROPSHEETUI_INFO, PDEVICEPROPERTYHEADER, LPARAM)
{
    TraceMethod("DDI::CZQCommonDrvDevicePropertySheetsImp::GetIcon");
    return kSheetFailed;
}

// SetPrinterDataW returns a Win32 error code and not a BOOL, so 0, ERROR_SUCCESS, means stored.
// The cast is there because the API declares the value name as non-const.
DWORD CZQCommonDrvDevicePropertySheetsImp::StoreDeviceProperty(HANDLE printer, BYTE* record, DWORD size)
{
    return SetPrinterDataW(printer, const_cast<LPWSTR>(DataMgr::kDevicePropertyValue), REG_BINARY, record, size);
}

// Level 7 carries a directory action instead of printer settings; DSPRINT_UPDATE refreshes the
// published entry. The GUID is not an input and stays null.
BOOL CZQCommonDrvDevicePropertySheetsImp::PublishPrinter(HANDLE printer)
{
    PRINTER_INFO_7W published{};
    published.pszObjectGUID = nullptr;
    published.dwAction = DSPRINT_UPDATE;
    return SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&published), 0);
}

} // namespace DDI
