// What the document and device property sheets share: opening a sheet over
// its sheets manager (package, engine settings, stored user records, pages),
// the info header, the end of a sheet, and the way from a sheets manager to
// its printer's data manager.
#pragma once

#include <functional>
#include <memory>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredUserDataHost.h"
#include "platform/WinSpoolDriver.h"

namespace UIProc {
class CPropertySheetsManagerCommon;
class CPropertySheetsManagerUniv;
} // namespace UIProc

namespace DDI {

inline constexpr LONG kSheetFailed = -1;
inline constexpr LONG kSheetDone = 1;
// Functions the sheets set before their pages appear.
inline constexpr DWORD kAdministratorFunction = 110;
inline constexpr DWORD kDespoolingFunction = 75;

// How one sheet is opened.
struct SSheetOpening {
    HANDLE printer = nullptr;
    LPCWSTR printerName = nullptr;
    DWORD mayChangeSettings = 1;
    DWORD callerKind = 0;
    bool deviceSheet = false;
    // The document sheet's input DEVMODE, when the caller gave one.
    const DEVMODEW* devMode = nullptr;
};

// The data manager of the manager's package; null when the manager, its
// package or the data manager is missing.
DataMgr::CDataManagerCommon* SheetDataManager(const UIProc::CPropertySheetsManagerCommon* manager);

// Bit 0 of the summary's PrinterCapsCommon2: the printer keeps per-user
// records at all.
bool KeepsStoredUserData(DataMgr::CDataManagerCommon& dataManager);

// Runs the common opening steps: the package, the settings the pages read,
// the input DEVMODE, the stored records, the language list, UserData and
// the pages. 1, or -1 when a step failed (the manager is left to the caller).
LONG OpenSheet(PPROPSHEETUI_INFO info, UIProc::CPropertySheetsManagerUniv& manager, const SSheetOpening& opening);

// The universal opening: a sheets manager of the line the printer's record
// names, handed to the common opening; deleted again (UserData cleared) when
// the common opening fails, else left in UserData.
LONG OpenWithNewManager(PPROPSHEETUI_INFO info, HANDLE printer,
                        const std::function<LONG(UIProc::CPropertySheetsManagerUniv*)>& commonInit);

// The sheets manager an opened sheet keeps in UserData; null for none.
UIProc::CPropertySheetsManagerCommon* SheetsManagerOf(const PROPSHEETUI_INFO* info);

// Title, module and default icon of the sheet.
LONG FillInfoHeader(PPROPSHEETUI_INFO info, LPWSTR printerName, LPARAM lParam);

// Deletes the manager in UserData with its pages, package and data manager.
LONG DestroySheet(PPROPSHEETUI_INFO info);

} // namespace DDI
