// The page line's paper size combo. Its commit asks the engine for the input
// bin the chosen size recommends and shows that size's message first; the
// change messages marked conditional are shown only with a recommendation.
// Role D (the fit-to-page dialog's output size) commits only at that
// dialog's OK, with function 34 set to 1 first.
#pragma once

#include "ui/pages/PaperSizeCombo.h"

namespace UIProc {

class CPaperSizeComboPage : public CPaperSizeCombo {
public:
    using CPaperSizeCombo::CPaperSizeCombo;
    int OnSelChange() override;
    int OnOK() override;

private:
    int CommitPage();
};

} // namespace UIProc
