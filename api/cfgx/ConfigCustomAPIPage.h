// A configuration-API handle of the page-printer line.
#pragma once

#include "api/cfgx/ConfigCustomAPICommon.h"

namespace CFGXAPI {

class CConfigCustomAPIPage : public CConfigCustomAPICommon {
public:
    using CConfigCustomAPICommon::CConfigCustomAPICommon;
    int GetProductLine() const override { return 2; }
};

} // namespace CFGXAPI
