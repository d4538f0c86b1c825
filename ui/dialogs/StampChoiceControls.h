// The stamp dialog's controls of the stamp choice beside the stamp itself:
// the combo whose OK may switch function 15 for some printer types, the
// administrator's stamp choice (built-in and administrator stamps only) and
// the button that opens the administrator stamp's settings.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Combo.h"

namespace UIProc {

// On the dialog's OK, the printer types 0x2? and 0x7? with function 70 at 1
// set function 15 to 1.
class CStampmarkCombo : public CCombo {
public:
    using CCombo::CCombo;
    int OnOK() override;
};

// Lists the shown elements of its function but the new stamp and the user
// stamps that are not the administrator's.
class CStampAdminLockCombo : public CCombo {
public:
    using CCombo::CCombo;
    void LoadValue() override;
    int AdjustState(int state) override;
};

// Offered only while an administrator stamp is chosen.
class CStampAdminLockSettingButton : public CButton {
public:
    using CButton::CButton;
    int AdjustState(int state) override;
};

} // namespace UIProc
