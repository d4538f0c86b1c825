// The width or the length of the user paper size dialog, shown in the
// display unit (tenths of a millimetre with one decimal, hundredths of an
// inch with two) and kept in both units.
#pragma once

#include "ui/framework/controls/DecimalSpinText.h"

namespace UIProc {

class CDialogUserPaperSize;
struct SUserPaperSize;

class CSpinTextUserPaperSize : public CDecimalSpinText {
public:
    // width: 1 for the width, 0 for the length; borderlessState: the state
    // of the width in borderless mode (2 disabled, 1 hidden).
    CSpinTextUserPaperSize(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId,
                           CUIDataPackageCommon* package, int width, int borderlessState);

    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int OnDeltaPos(WORD code, WORD position) override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int AdjustState(int state) override;

private:
    CDialogUserPaperSize* Owner();
    // The value shown in the display unit, and its range.
    LONG Shown();
    void Range(LONG* low, LONG* high);
    LONG& Mm(SUserPaperSize& size) const;
    LONG& Inch(SUserPaperSize& size) const;

    int width_;
    int borderlessState_;
};

} // namespace UIProc
