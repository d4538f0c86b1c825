// The controls that show and hide the current-settings popup: the pages'
// button (its caption says what a click will do), the popup's close button
// and its check box that decides whether the popup opens with the sheet.
// None of them changes a setting.
#pragma once

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CDialogCurrentSettings;

// The UI manager's popup, null without a manager or popup.
CDialogCurrentSettings* CurrentSettingsPopup(CComCtrl& control);

// The factory gives the button its two captions when it is made.
class CCurrentSettingsBtn : public CButton, public ICaptionIdsHolder {
public:
    using CButton::CButton;
    void SetCaptionIds(WORD hidden, WORD shown) override
    {
        hiddenCaption_ = hidden;
        shownCaption_ = shown;
    }
    void LoadValue() override;
    int OnClick() override;

private:
    WORD hiddenCaption_ = 0;
    WORD shownCaption_ = 0;
};

class CCurrentSettingsCloseBtn : public CButton {
public:
    using CButton::CButton;
    int OnClick() override;
};

class CCurrentSettingsFirstCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    void LoadValue() override;
    int OnClick() override;
    // The box is the user's own choice, not a setting.
    int StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) override { return 1; }
};

} // namespace UIProc
