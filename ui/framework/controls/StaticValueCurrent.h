// The display name of the current element of the control's function.
#pragma once

#include "ui/framework/controls/Static.h"

namespace UIProc {

class CStaticValueCurrent : public CStatic {
public:
    using CStatic::CStatic;
    void LoadValue() override;
};

} // namespace UIProc
