// A numeric text with an up-down control of its dialog as its spin buddy:
// the up-down control holds the range and the position, writes it into the
// edit and takes it back from the edit's text.
#pragma once

#include "ui/framework/controls/NumericText.h"

namespace UIProc {

class CSpinText : public CNumericText, public ISpin {
public:
    CSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, WORD upDownId, CUIDataPackageCommon* package);

    DWORD GetControlType() override { return ControlType::SpinText; }
    DWORD GetBuddyCtrlID() override { return upDownId_; }
    int IsValueChanged() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int Show(int command) override;
    int Enable(BOOL enable) override;
    int OnInit() override;
    int OnDeltaPos(WORD code, WORD position) override;
    void SetRange(int minimum, int maximum) override;
    int GetMin() override { return GetRange(0); }
    int GetMax() override { return GetRange(1); }

    int GetPos();
    void SetPos(int value);
    // The lower bound for 0, the upper for 1.
    int GetRange(int which);
    HWND GetUpDown();

protected:
    // UDM_SETBUDDY and the digits; the up-down control writes its position
    // into the edit only when buddyInt holds.
    void AttachUpDown(bool buddyInt, LONG* minimum);
    // The function's value and range, the range handed to the up-down
    // control; false without a settings engine.
    bool LoadRange(LONG* value, LONG* minimum, LONG* maximum);
    WORD upDownId_ = 0;
};

} // namespace UIProc
