// A configuration-API handle of the ink-jet line.
#pragma once

#include "api/cfgx/ConfigCustomAPICommon.h"

namespace CFGXAPI {

class CConfigCustomAPIInk : public CConfigCustomAPICommon {
public:
    using CConfigCustomAPICommon::CConfigCustomAPICommon;
    int GetProductLine() const override { return 1; }
};

} // namespace CFGXAPI
