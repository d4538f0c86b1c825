// The provider's view of a printer's data manager: the hub of the printer's
// product line, bound to the printer with the provider's flag word.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "datamgr/DataManagerCommon.h"
#include "printticket/PTConvDevAdapter.h"
#include "printticket/PTDataManagerAccess.h"

namespace PTProvider {

class CPTHubDataManager final : public IPTDataManagerAccess {
public:
    explicit CPTHubDataManager(std::unique_ptr<DataMgr::CDataManagerCommon> manager);
    ~CPTHubDataManager() override;
    CPTHubDataManager(const CPTHubDataManager&) = delete;
    CPTHubDataManager& operator=(const CPTHubDataManager&) = delete;

    // Binds the printer; false when the hub refuses it.
    bool Initialize(HANDLE printer);

    HANDLE GetPrinterHandle() override;
    const PRINTER_INFO_2W* GetPrinterInfo2() override;
    IAUDFCtrl* GetAUDFController() override;
    UICore::CUICore* GetUICore() override;
    IUIResource* GetLightUIResource() override;
    IPTConvDev* GetConvDev() override;
    DWORD GetUIInfoFirstValue() override;
    BOOL IsPTUserNameEnabled() override;
    LONG GetItemValue(DWORD functionId) override;
    DataMgr::CLogPrinterCommon* GetLogPrinter() override;

    DataMgr::CDataManagerCommon& Hub() { return *manager_; }

private:
    std::unique_ptr<DataMgr::CDataManagerCommon> manager_;
    // Follows the hub's converter: made again when the hub made a new one.
    std::optional<CPTConvDevAdapter> converter_;
    ConvDev::IConvDev* adapted_ = nullptr;
};

// Makes the data manager of a product line (null when it cannot).
using HubMaker = std::function<std::unique_ptr<DataMgr::CDataManagerCommon>(int productLine)>;

// The provider's maker over a line maker: a hub of the asked line, bound to
// the printer; null when either step fails.
PTDataManagerMaker MakeHubDataManagerMaker(HubMaker makeHub);

} // namespace PTProvider
