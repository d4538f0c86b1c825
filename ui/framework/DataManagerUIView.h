// A line data manager in the terms the dialog framework reads it. The view
// owns the data manager: the UI data packages of the product lines hold one
// in place of the bare data manager.
#pragma once

#include <memory>

#include "datamgr/DataManagerCommon.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

// Forwards the framework's calls to the data manager it owns, so dialog code needs to know only
// IUIDataManager. The manager passed in must not be null, because the forwarding members
// dereference it without a test.
class CDataManagerUIView : public IUIDataManager {
public:
    explicit CDataManagerUIView(std::unique_ptr<DataMgr::CDataManagerCommon> dataManager);
    ~CDataManagerUIView() override;

    // Ownership stays with the view, so the pointer must not be deleted and is good only as long
    // as the view lives.
    DataMgr::CDataManagerCommon* Get() const { return dataManager_.get(); }

    UICore::CUICore* GetUICore() override;
    const PRINTER_INFO_2W* GetPrinterInfo2() override { return dataManager_->GetPrinterInfo2(); }
    IUIResource* GetUIResource() override { return dataManager_->GetUIResource(); }
    IUIResource* GetLightUIResource() override { return dataManager_->GetLightUIResource(); }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override
    {
        return dataManager_->GetStyleTemplateManager();
    }
    DataMgr::ILogPrinterSummary* GetLogPrinter() override;
    DWORD GetItemValue(DWORD id, DWORD flags) override { return dataManager_->GetItemValue(id, flags); }
    BOOL IsItemAvailable(DWORD id) override { return dataManager_->IsItemAvailable(id); }
    IFilePath* GetFilePathManager() override { return dataManager_->GetFilePathManager(); }
    WCHAR GetRegionCode() override { return dataManager_->GetRegionCode(); }
    const DRIVER_INFO_2W* GetDriverInfo2() override { return dataManager_->GetDriverInfo2(); }
    ZQLMW::CZQMLManager* GetMLManager() override { return dataManager_->GetMLManager(); }
    IAUDFCtrl* GetAUDFController() override { return dataManager_->GetAUDFController(); }
    DataMgr::CUIInfoCommon* GetUIInfo() override { return dataManager_->GetUIInfo(); }
    // The enumeration of the data manager is flattened to a DWORD, so callers compare plain
    // numbers.
    DWORD GetCallerKind() override { return static_cast<DWORD>(dataManager_->GetCallerKind()); }
    // The argument order differs from the data manager's: there the message list comes before the
    // mode, which here stands ahead of it.
    BOOL SetItemValue(DWORD id, DWORD value, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                      DWORD extra) override;
    // The conversion yields exactly TRUE or FALSE, so a caller may compare the answer with either.
    BOOL IsItemEnabledByIni(DWORD id) override { return dataManager_->IsItemEnabledByIni(id) ? TRUE : FALSE; }
    BOOL IsNetworkPrinter() override { return dataManager_->IsNetworkPrinter() ? TRUE : FALSE; }

private:
    std::unique_ptr<DataMgr::CDataManagerCommon> dataManager_;
};

} // namespace UIProc
