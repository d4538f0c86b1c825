// Whether the printer prints in colour in its current settings.
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapColorDeviceCommon : public CFunctionCapCommon {
public:
    // 1 when not initialised.
    virtual int IsColorDevice();
};

} // namespace DDI
