// The ink line's paper size combo: a fit-to-page notice that the settings
// left pending (function 213 at 1) is shown once before the fit-to-page
// dialog opens, and then cleared.
#pragma once

#include "ui/pages/PaperSizeCombo.h"

namespace UIProc {

class CPaperSizeComboCIJP : public CPaperSizeCombo {
public:
    using CPaperSizeCombo::CPaperSizeCombo;

    static constexpr DWORD kPendingNoticeFunction = 213;
    static constexpr DWORD kFitToPageNotice = 135;

protected:
    void FitToPageNotice() override;
};

} // namespace UIProc
