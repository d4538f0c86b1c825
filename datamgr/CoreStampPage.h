// The stamp binding of the page line's data managers and stamp converters.
#pragma once

#include "datamgr/CoreStampCommon.h"

namespace ConvDev {

class CCoreStampPage : public CCoreStampCommon {
public:
    explicit CCoreStampPage(DWORD converterMode) : CCoreStampCommon(converterMode) {}
};

} // namespace ConvDev
