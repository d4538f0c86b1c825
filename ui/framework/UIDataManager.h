// What the dialog and control framework asks of a printer's data manager: the
// message source the style-template conditions and message descriptions read,
// and the path manager, names, settings items, UI information, settings store
// and language manager. The data manager hub offers all of it; every getter
// answers null when its member cannot be made, and users never free what a
// getter returns.
#pragma once

#include <vector>

#include "datamgr/MessageDataSource.h"
#include "platform/WinTypes.h"

class IFilePath;
class IAUDFCtrl;

namespace DataMgr {
class CUIInfoCommon;
}

namespace ZQLMW {
class CZQMLManager;
}

namespace UIProc {

// Caller kinds of the property sheets.
namespace CallerKind {
inline constexpr DWORD DocumentSheets = 0;
inline constexpr DWORD DeviceSheets = 1;
} // namespace CallerKind

class IUIDataManager : public DataMgr::IMessageDataSource {
public:
    virtual IFilePath* GetFilePathManager() = 0;
    // 'J', 'A' or 'W' when the logical printer names a region, else 0.
    virtual WCHAR GetRegionCode() = 0;
    virtual const DRIVER_INFO_2W* GetDriverInfo2() = 0;
    virtual ZQLMW::CZQMLManager* GetMLManager() = 0;
    virtual IAUDFCtrl* GetAUDFController() = 0;
    // The state (1 hidden, 2 disabled, 3 normal) and flag word of each UI item.
    virtual DataMgr::CUIInfoCommon* GetUIInfo() = 0;
    // 1 for the device property sheets, 0 for the document property sheets.
    virtual DWORD GetCallerKind() = 0;
    // Integer functions by value, the others by element id; the messages the
    // change raises are appended to the list. 1 when the engine took it.
    virtual BOOL SetItemValue(DWORD id, DWORD value, DWORD mode, std::vector<DWORD>* messages, DWORD optionA,
                              DWORD optionB, DWORD extra) = 0;
    // 1 unless the driver's data file switches the item off.
    virtual BOOL IsItemEnabledByIni(DWORD id) = 0;
    // 1 when the printer is a network printer.
    virtual BOOL IsNetworkPrinter() = 0;
};

} // namespace UIProc
