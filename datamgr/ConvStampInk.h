// The stamp converter of the ink line's DEVMODE converter.
#pragma once

#include "datamgr/ConvStampCommon.h"
#include "datamgr/CoreStampInk.h"

namespace ConvDev {

class CConvStampInk : public CConvStampCommon {
public:
    std::unique_ptr<CCoreStampCommon> CreateCoreStamp() override
    {
        return std::make_unique<CCoreStampInk>(kCoreStampConverterMode);
    }
};

} // namespace ConvDev
