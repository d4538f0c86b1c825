// A radio button that stands for the element of its first On condition; only
// the radio that gains the check commits.
#pragma once

#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CRadio : public CComCtrl, public IRadio {
public:
    using CComCtrl::CComCtrl;

    DWORD GetControlType() override { return ControlType::Radio; }
    int IsValueChanged() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnClick() override;

private:
    bool IsChecked();
};

} // namespace UIProc
