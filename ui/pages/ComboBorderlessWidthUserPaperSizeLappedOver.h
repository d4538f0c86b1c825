// The borderless width list that lies under the width: hidden, not
// disabled, outside borderless mode.
#pragma once

#include "ui/pages/ComboBorderlessWidthUserPaperSize.h"

namespace UIProc {

class CComboBorderlessWidthUserPaperSizeLappedOver : public CComboBorderlessWidthUserPaperSize {
public:
    CComboBorderlessWidthUserPaperSizeLappedOver(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                 CUIDataPackageCommon* package)
        : CComboBorderlessWidthUserPaperSize(dialog, node, package, ControlState::Hidden)
    {
    }
};

} // namespace UIProc
