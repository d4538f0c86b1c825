// The width or the length of the user paper size dialog, shown in the
// display unit (tenths of a millimetre with one decimal, hundredths of an
// inch with two) and kept in both units.
#pragma once

#include <string>
#include <vector>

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
    // Takes a typed number in range; one outside the range is left in the
    // field as typed and taken by nothing (the dialog's OK and Save refuse
    // it in words), where the plain decimal spin text would cut it to the
    // range without a word.
    int ApplyText(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

    // The number in the field, in the display unit (0 when it is none).
    LONG Typed();
    // The field holds a text that is not the value shown (typed, not taken).
    bool HoldsTypedText();
    // The field holds a typed number outside the range.
    bool HoldsSizeOutsideRange();
    // The range in the display unit, and its unit's word.
    void Range(LONG* low, LONG* high);
    std::u16string UnitWord();
    bool IsWidth() const { return width_ != 0; }

private:
    CDialogUserPaperSize* Owner();
    // The value shown in the display unit, and its range.
    LONG Shown();
    std::u16string FieldText();
    LONG& Mm(SUserPaperSize& size) const;
    LONG& Inch(SUserPaperSize& size) const;

    int width_;
    int borderlessState_;
    // A number outside the range stays in the field across refreshes that
    // show the same value, so that OK or Save can name it.
    bool refused_ = false;
    LONG refusedShown_ = 0;
};

} // namespace UIProc
