/*
 * Passes each call on to the product line's data manager and keeps a copy of the configuration
 * folder.
 */
#include "api/cfgx/CfgXHubDataManager.h"

#include "datamgr/ConvDevCommon.h"
#include "settings/UICoreDataValidater.h"

namespace CFGXAPI {

int CCfgXHubDataManager::Initialize(HANDLE printer, LPCWSTR dataFile, LPCWSTR configurationFolder, DWORD loadFlags,
                                    int locationMode)
{
    // Copied, so GetConfigurationFolder stays valid after the caller's string is gone; null and
    // empty both read back as null.
    folder_ = configurationFolder != nullptr ? configurationFolder : u"";
    return manager_->Initialize(printer, DataMgr::kCallerOther, dataFile, nullptr, 0, 0, configurationFolder, loadFlags,
                                locationMode);
}

UICore::CUICore* CCfgXHubDataManager::GetUICore() { return manager_->GetUICore(); }

ConvDev::IConvDev* CCfgXHubDataManager::GetConvDevWithProperty() { return manager_->GetConvDevWithProperty(); }

} // namespace CFGXAPI
