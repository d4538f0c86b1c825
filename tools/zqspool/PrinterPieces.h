// The pieces of one printer that the driver's UI reads (path manager,
// settings engine, UI style templates and, for dialogs, the UI resources,
// the UI information and the printer's and driver's records), put together
// the way the data manager hub does. Once the hub exists, these become a hub
// of the printer's line initialised for the printer, which offers the same
// interfaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "services/FilePathManager.h"
#include "settings/UICoreDataValidater.h"
#include "ui/framework/UIDataManager.h"
#include "ui/resources/UIResourceUniv.h"
#include "ui/resources/UIStyleTemplateManager.h"

namespace DataMgr {
class CUIInfoCommon;
}

namespace zq::spool {

struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// Opens the printer for use; null with the reason when it cannot be.
PrinterHandle OpenPrinterForUse(const std::string& name, std::string& reason);

// Without OpenUI the pieces answer as a hub without UI information: no
// logical-printer summary (printer tests do not hold), every item available.
class PrinterPieces : public UIProc::IUIDataManager {
public:
    PrinterPieces();
    ~PrinterPieces() override;

    UICore::CUICore* GetUICore() override { return engine.get(); }
    const PRINTER_INFO_2W* GetPrinterInfo2() override;
    IUIResource* GetUIResource() override { return resources.get(); }
    IUIResource* GetLightUIResource() override { return resources.get(); }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override { return templates.get(); }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override { return nullptr; }
    DWORD GetItemValue(DWORD id, DWORD) override;
    BOOL IsItemAvailable(DWORD id) override;
    IFilePath* GetFilePathManager() override { return paths.get(); }
    WCHAR GetRegionCode() override { return 0; }
    const DRIVER_INFO_2W* GetDriverInfo2() override;
    ZQLMW::CZQMLManager* GetMLManager() override { return nullptr; }
    IAUDFCtrl* GetAUDFController() override { return nullptr; }
    DataMgr::CUIInfoCommon* GetUIInfo() override { return uiInfo.get(); }
    DWORD GetCallerKind() override { return UIProc::CallerKind::DocumentSheets; }
    BOOL SetItemValue(DWORD id, DWORD value, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                      DWORD extra) override;
    BOOL IsItemEnabledByIni(DWORD) override { return TRUE; }
    BOOL IsNetworkPrinter() override { return FALSE; }

    // Adds what dialogs need; false with the reason.
    bool OpenUI(HANDLE printer, std::string& reason);

    WORD line = 0;
    std::unique_ptr<FileUtil::CFilePathManager> paths;
    std::unique_ptr<UICore::CUICoreDataValidater> engine;
    std::unique_ptr<UIRes::CUIStyleTemplateManager> templates;
    std::unique_ptr<UIRes::CUIResourceUniv> resources;
    std::unique_ptr<DataMgr::CUIInfoCommon> uiInfo;
    std::vector<BYTE> printerInfo;
    std::vector<BYTE> driverInfo;
};

// The printer's pieces, or null with the reason.
std::unique_ptr<PrinterPieces> OpenPrinterPieces(HANDLE printer, std::string& reason);

} // namespace zq::spool
