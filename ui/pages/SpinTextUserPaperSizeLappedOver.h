// The width of the user paper size dialog that lies over the borderless
// width list: hidden, not disabled, in borderless mode.
#pragma once

#include "ui/pages/SpinTextUserPaperSize.h"

namespace UIProc {

class CSpinTextUserPaperSizeLappedOver : public CSpinTextUserPaperSize {
public:
    CSpinTextUserPaperSizeLappedOver(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId,
                                     CUIDataPackageCommon* package)
        : CSpinTextUserPaperSize(dialog, node, upDownId, package, 1, ControlState::Hidden)
    {
    }
};

} // namespace UIProc
