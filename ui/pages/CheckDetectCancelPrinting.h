// A check box that a printer reached through another computer cannot use:
// forced off and disabled for connections and terminal-services client
// printers.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CCheckDetectCancelPrinting : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int OnInit() override;
    int AdjustState(int state) override;
    DWORD IsForcedOff() const { return forcedOff_; }

private:
    DWORD forcedOff_ = 0;
};

} // namespace UIProc
