// A binding edge as a radio: its text follows the page layout, and the
// binding switch leaves only the edges that fit the layout enabled.
#pragma once

#include "ui/framework/controls/Radio.h"

namespace UIProc {

class CDuplexBindingPosRadio : public CRadio {
public:
    using CRadio::CRadio;
    int OnInit() override;
    int AdjustState(int state) override;
};

} // namespace UIProc
