// Whether the printer staples in its current settings.
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapStapleCommon : public CFunctionCapCommon {
public:
    virtual int IsStapleDevice();
};

} // namespace DDI
