// The configuration-API handles that are open in this process. A handle a
// caller passes in is used only when it is one of them: anything else (a
// closed handle, a stray pointer) is treated as no handle at all.
#pragma once

#include <memory>

#include "api/ZQDriverAPI.h"

namespace CFGXAPI {

class CConfigCustomAPICommon;

class CConfigHandleTable {
public:
    // Takes the handle over and answers the value the caller receives.
    static ZQCFGXHANDLE Add(std::unique_ptr<CConfigCustomAPICommon> handle);
    // The open handle behind the value; null for anything else.
    static CConfigCustomAPICommon* Find(ZQCFGXHANDLE value);
    // Hands the handle back to be destroyed; null when it is not open.
    static std::unique_ptr<CConfigCustomAPICommon> Remove(ZQCFGXHANDLE value);
};

} // namespace CFGXAPI
