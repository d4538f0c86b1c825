// The binding margin's range in the unit of the margin.
#pragma once

#include "ui/framework/controls/StaticRange.h"

namespace UIProc {

class CDuplexBindingMarginRange : public CStaticRange {
public:
    using CStaticRange::CStaticRange;
    void LoadValue() override;
};

} // namespace UIProc
