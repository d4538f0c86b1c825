// The stamp dialog's controls of the stamp choice beside the stamp itself:
// the combo whose OK may switch function 15 for some printer types, the
// administrator's stamp choice (built-in and administrator stamps only) and
// the button that opens the administrator stamp's settings.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/Combo.h"

namespace UIProc {

// The words of the built-in stamp chosen before a stamp list's choice: the
// edited stamp (9999) chosen after a built-in stamp is that stamp made the
// user's own, a stamp of the user's text that holds the same words (which
// the element's settings would otherwise leave empty).
class CBuiltInStampText {
public:
    // Reads the words before the choice is stored.
    explicit CBuiltInStampText(CComCtrl& control);
    // After the choice is stored: the edited stamp takes them as its text.
    void GiveToEditedStamp();

private:
    CComCtrl& control_;
    std::u16string text_;
};

// On the dialog's OK, the printer types 0x2? and 0x7? with function 70 at 1
// set function 15 to 1. The edited stamp chosen keeps the words of the
// built-in stamp it is made from.
class CStampmarkCombo : public CCombo {
public:
    using CCombo::CCombo;
    int OnOK() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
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
