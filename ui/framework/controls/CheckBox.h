// A check box bound to a list function: its node's On conditions say which
// element "checked" stands for, its Off conditions which one "cleared" does.
// A committed click also sets the node's change bits in the settings.
#pragma once

#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CCheckBox : public CComCtrl, public ICheckBox {
public:
    CCheckBox(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CCheckBox() override = default;

    DWORD GetControlType() override { return ControlType::CheckBox; }
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    DWORD GetElementID() override;
    int OnClick() override;

    DWORD GetChangeBits() const { return changeBits_; }

    // The store shared by the controls that pick one element of a list
    // function (check boxes, radios, combo boxes).
    static int StoreElement(CComCtrl& control, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                            DWORD extra);

protected:
    bool IsChecked();

private:
    DWORD changeBits_ = 0;
};

} // namespace UIProc
