// The borderless widths of the user paper size dialog: the distinct widths
// of the model's sizes that can be printed borderless on the current source.
#pragma once

#include <vector>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class CDialogUserPaperSize;

class CComboBorderlessWidthUserPaperSize : public CCombo {
public:
    // notBorderlessState: 2 disabled, 1 hidden outside borderless mode.
    CComboBorderlessWidthUserPaperSize(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, int notBorderlessState);

    int OnInit() override;
    void LoadValue() override;
    int OnSelChange() override;
    int AdjustState(int state) override;
    const std::vector<LONG>& Widths() const { return widths_; }

private:
    CDialogUserPaperSize* Owner();
    void Fill(bool inch);

    std::vector<LONG> widths_;
    int filledUnit_ = -1;
    int notBorderlessState_;
};

} // namespace UIProc
