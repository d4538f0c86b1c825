// The data holder of every product line.
#pragma once

#include "printticket/PTDataManagerCommon.h"

namespace PTProvider {

class CPTDataManagerUniv : public CPTDataManagerCommon {
public:
    using CPTDataManagerCommon::CPTDataManagerCommon;
};

} // namespace PTProvider
