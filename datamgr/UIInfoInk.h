// The UI information of the ink-jet line: the common information, loaded when bound.
#pragma once

#include "datamgr/UIInfoCommon.h"

namespace DataMgr {

class CUIInfoInk : public CUIInfoCommon {
public:
    CUIInfoInk() = default;
    ~CUIInfoInk() override = default;

    int BindAndLoad(UICore::CUICore* engine) override { return BindThenLoad(engine); }
    int Load() override { return CUIInfoCommon::Load() != 0 ? 1 : 0; }
};

} // namespace DataMgr
