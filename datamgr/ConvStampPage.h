// The stamp converter of the page and third-line DEVMODE converters.
#pragma once

#include "datamgr/ConvStampCommon.h"
#include "datamgr/CoreStampPage.h"

namespace ConvDev {

class CConvStampPage : public CConvStampCommon {
public:
    std::unique_ptr<CCoreStampCommon> CreateCoreStamp() override
    {
        return std::make_unique<CCoreStampPage>(kCoreStampConverterMode);
    }
};

} // namespace ConvDev
