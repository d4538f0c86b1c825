// An edit control bound to an integer function: decimal digits, a minus sign
// only when the function's minimum is negative, and the typed number clamped
// to its range. In direct-write mode the text writes its own value; a text
// coupled with a slider applies the number through the slider.
#pragma once

#include <climits>

#include "ui/framework/controls/Text.h"

namespace UIProc {

class CSlider;

class CNumericText : public CText {
public:
    CNumericText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int directWrite);
    ~CNumericText() override = default;

    int IsValueChanged() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnInit() override;
    int OnNotify(UINT code) override;

    virtual int ApplyText(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra);
    virtual void SetRange(int minimum, int maximum);
    virtual int GetMin() { return minimum_; }
    virtual int GetMax() { return maximum_; }

    CSlider* GetSlider() const { return slider_; }
    int IsDirectWrite() const { return directWrite_; }

protected:
    void SetSlider(CSlider* slider) { slider_ = slider; }
    // Whether the text writes its own value into the settings, without a
    // change message: in direct-write mode, and where a derived text has
    // nothing else to apply the number through.
    virtual bool WritesDirectly() { return directWrite_ != 0; }
    // The digits and, for a negative minimum, the minus sign; the edit's
    // ES_NUMBER style follows. False without a settings engine.
    bool AllowDigits(LONG* minimum, LONG* maximum);
    bool IsRightToLeftDialog();
    // Writes the value into the edit without the change handling it raises.
    void WriteOwnValue(LONG value);

private:
    int minimum_ = 0;
    int maximum_ = INT_MAX;
    CSlider* slider_ = nullptr;
    int directWrite_ = 0;
};

} // namespace UIProc
