// The print-quality mode shown without a choice, under the quality controls'
// display rule.
#pragma once

#include "ui/framework/controls/Static.h"
#include "ui/pages/QualityModeBase.h"

namespace UIProc {

class CQualityModeStatic : public CQualityModeBase<CStatic> {
public:
    using CQualityModeBase<CStatic>::CQualityModeBase;
};

} // namespace UIProc
