// The confidential job's page controls: the check box that switches the job
// on and asks for what is missing, and the button that opens its settings.
// Both hide while their function is not available.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CCheckBoxConfidentialJob : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int OnInit() override;
    int AdjustState(int state) override;
    int OnClick() override;

private:
    // True when the password, user name and job name it holds already do,
    // after the login name filled an empty user name.
    bool FillsWithoutDialog();
    int available_ = 1;
};

class CButtonConfidentialJob : public CButton {
public:
    using CButton::CButton;
    int OnInit() override;
    int AdjustState(int state) override;

private:
    int available_ = 1;
};

} // namespace UIProc
