// The binding margin as a number with a spin button, in millimetres or in
// inches as function 109 chooses. The margin is kept in both units from
// construction on and written into the settings only at OK, so that a
// cancelled dialog leaves it alone (a margin not changed here is not written,
// and one another control wrote meanwhile is shown); with the binding switch (function 31)
// the partner margin follows every change.
#pragma once

#include "ui/framework/controls/DecimalSpinText.h"

namespace UIProc {

// Tenths of a millimetre to hundredths of an inch, rounded half up.
LONG TenthsMmToHundredthsInch(LONG tenthsMm);
// Hundredths of an inch to tenths of a millimetre, rounded half away from 0.
LONG HundredthsInchToTenthsMm(LONG hundredthsInch);

class CDuplexBindingMarginSpinText : public CDecimalSpinText {
public:
    CDuplexBindingMarginSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId, WORD partnerId,
                                 CUIDataPackageCommon* package);

    void LoadValue() override;
    int OnDeltaPos(WORD code, WORD position) override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnOK() override;
    // Takes the number typed in the current unit; a text that is no number,
    // or a margin outside the range, is refused with a message saying why
    // and the kept margin is shown again.
    int ApplyText(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    // Takes a margin in the current unit and keeps it in both; answers 1.
    int SetMargin(LONG value);

    bool IsInch() const { return inch_ != 0; }
    LONG MarginTenthsMm() const { return mm_; }
    LONG MarginHundredthsInch() const { return inchValue_; }

private:
    LONG Kept() const { return inch_ ? inchValue_ : mm_; }
    LONG Minimum() const { return inch_ ? inchMin_ : mmMin_; }
    LONG Maximum() const { return inch_ ? inchMax_ : mmMax_; }
    int UnitDecimals() const;
    std::u16string Format(LONG value);
    LONG ParseWindowText();
    std::u16string WindowText();
    // The typed text as a margin in the current unit: an optional minus sign,
    // digits and decimals after the separator, rounded to the unit's. A
    // number too large for any margin is told apart, so that it is refused as
    // out of range instead of read as no margin at all.
    enum class TypedMargin { NotANumber, BeyondAnyMargin, Margin };
    TypedMargin ParseTyped(const std::u16string& text, LONG& value);
    void RefuseTyped(const std::u16string& why);
    void AdoptSettledMargin();

    DWORD inch_ = 0;
    LONG mm_ = 0;
    LONG mmMin_ = 0;
    LONG mmMax_ = 0;
    LONG inchValue_ = 0;
    LONG inchMin_ = 0;
    LONG inchMax_ = 0;
    DWORD partnerId_ = 0;
    // The margin in tenths of a millimetre as the settings held it when it
    // was last read or written here.
    LONG settled_ = 0;
};

} // namespace UIProc
