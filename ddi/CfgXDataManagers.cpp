/*
 * Makes a configuration API data manager by wrapping the data manager of a product line, with
 * every failure turned into null.
 */
#include "ddi/CfgXDataManagers.h"

#include "api/cfgx/CfgXHubDataManager.h"
#include "datamgr/DataManagerFactories.h"

namespace DDI {

std::unique_ptr<CFGXAPI::ICfgXDataManager> MakeCfgXDataManager(int productLine)
{
    // An unknown line number falls back to page instead of failing.
    const int line = productLine == DataMgr::kProductLineInk || productLine == DataMgr::kProductLineUnivLIJ
                         ? productLine
                         : DataMgr::kProductLinePage;
    try {
        std::unique_ptr<DataMgr::CDataManagerCommon> hub = DataMgr::MakeDataManager(line);
        if (!hub)
            return nullptr;
        return std::make_unique<CFGXAPI::CCfgXHubDataManager>(std::move(hub));
    } catch (...) {
        return nullptr;
    }
}

} // namespace DDI
