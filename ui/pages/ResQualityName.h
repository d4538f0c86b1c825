// The quality name of the current print-quality mode: the level name (region
// J) with the name of the resolution element that recommends the mode.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CResQualityName : public CStatic {
public:
    using CStatic::CStatic;
    void LoadValue() override;
};

} // namespace UIProc
