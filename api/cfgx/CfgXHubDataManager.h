// The configuration API's view of a printer's data manager: the hub of the
// printer's product line, opened with the caller's configuration folder as
// the path manager's second folder.
#pragma once

#include <memory>
#include <string>

#include "api/cfgx/CfgXDataManager.h"
#include "datamgr/DataManagerCommon.h"

namespace CFGXAPI {

class CCfgXHubDataManager final : public ICfgXDataManager {
public:
    explicit CCfgXHubDataManager(std::unique_ptr<DataMgr::CDataManagerCommon> manager) : manager_(std::move(manager)) {}

    int Initialize(HANDLE printer, LPCWSTR dataFile, LPCWSTR configurationFolder, DWORD loadFlags,
                   int locationMode) override;
    int GetProductLine() const override { return manager_->GetProductLine(); }
    HANDLE GetPrinterHandle() override { return manager_->GetPrinterHandle(); }
    LPCWSTR GetConfigurationFolder() const override { return folder_.empty() ? nullptr : folder_.c_str(); }
    UICore::CUICore* GetUICore() override;
    IFilePath* GetFilePathManager() override { return manager_->GetFilePathManager(); }
    ConvDev::IConvDev* GetConvDevWithProperty() override;
    ConvDev::IConvProp* GetConvProp() override { return manager_->GetConvProp(); }
    void SetCfgXProductLine(int line) override { manager_->SetCfgXProductLine(line); }
    int StoreCfgXDiff(LPCWSTR dataValueName, LPCWSTR infoValueName, LPCWSTR configPath) override
    {
        return manager_->StoreCfgXDiff(dataValueName, infoValueName, configPath);
    }

private:
    std::unique_ptr<DataMgr::CDataManagerCommon> manager_;
    std::u16string folder_;
};

} // namespace CFGXAPI
