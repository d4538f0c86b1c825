// Whether the printer prints on both sides in its current settings.
#pragma once

#include "ddi/FunctionCapCommon.h"

namespace DDI {

class CFunctionCapDuplexCommon : public CFunctionCapCommon {
public:
    virtual int IsDuplexDevice();
};

} // namespace DDI
