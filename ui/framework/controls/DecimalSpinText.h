// A spin text for an integer function that holds a fixed-point number: the
// stored integer counts units of 10 to the minus d, and the edit shows it
// with the UI's decimal separator. Typing only filters; an arrow click steps
// from the number the user typed, and leaving the field applies it.
#pragma once

#include "ui/framework/controls/SpinText.h"

namespace UIProc {

class CDecimalSpinText : public CSpinText {
public:
    CDecimalSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId, CUIDataPackageCommon* package);

    int IsValueChanged() override { return 1; }
    void LoadValue() override;
    int OnInit() override;
    int OnChange() override;
    int OnDeltaPos(WORD code, WORD position) override;
    int ApplyText(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

    int GetDecimals() const { return decimals_; }
    void SetDecimals(int decimals) { decimals_ = decimals; }

private:
    std::u16string Format(LONG value);
    LONG ParseEdit(int capacity);

    int decimals_ = 0;
};

} // namespace UIProc
