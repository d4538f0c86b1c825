// A configuration-API handle of the third line, which works as the ink-jet line does.
#pragma once

#include "api/cfgx/ConfigCustomAPIInk.h"

namespace CFGXAPI {

class CConfigCustomAPIUnivLIJ : public CConfigCustomAPIInk {
public:
    using CConfigCustomAPIInk::CConfigCustomAPIInk;
    int GetProductLine() const override { return 3; }
};

} // namespace CFGXAPI
