// The stamp binding of the ink line's data managers and stamp converters.
#pragma once

#include "datamgr/CoreStampCommon.h"

namespace ConvDev {

class CCoreStampInk : public CCoreStampCommon {
public:
    explicit CCoreStampInk(DWORD converterMode) : CCoreStampCommon(converterMode) {}
};

} // namespace ConvDev
