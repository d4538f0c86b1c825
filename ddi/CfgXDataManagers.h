// The configuration API's data managers: the module's line data managers.
#pragma once

#include <memory>

#include "api/cfgx/CfgXDataManager.h"

namespace DDI {

// An unbound data manager of the line (1 ink, 3 the third line, any other
// value page); null when it cannot be made. The module registers it with the
// configuration API when it loads.
std::unique_ptr<CFGXAPI::ICfgXDataManager> MakeCfgXDataManager(int productLine);

} // namespace DDI
