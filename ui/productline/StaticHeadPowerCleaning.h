// The text beside the head power-cleaning button, with the same help topic.
#pragma once

#include "ui/framework/controls/Static.h"
#include "ui/productline/ButtonHeadPowerCleaning.h"

namespace UIProc {

class CStaticHeadPowerCleaning : public CStatic {
public:
    using CStatic::CStatic;

    int UseSubHelpID() override { return HasHeadCleaningSubHelp(GetDataManager()); }
};

} // namespace UIProc
