// The older job password dialog (kinds 352 and 432) with its simpler rules:
// in kind 432 OK waits for both a user name and a job name. The page line's
// form restricts every function while its page restriction is on. Callers
// from outside the driver set its two mode flags before running it.
#pragma once

#include "ui/framework/DialogCommon.h"
#include "ui/framework/PasswordDialogModes.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

class CPassWordDlg : public CDialogCommon, public IPasswordDialogModes {
public:
    // userAndJobCheck: 1 for kind 432, 0 for kind 352.
    CPassWordDlg(WORD dialogId, CUIDataPackageCommon* package, int userAndJobCheck);

    virtual bool IsRestrictedInput(DWORD functionId);
    void SetModeFlags(int first, int second) override;
    // Recomputes whether OK is allowed and refreshes the controls when that
    // changed.
    void CheckOK();
    bool IsOKAllowed() const { return okAllowed_; }
    int GetFirstMode() const { return firstMode_; }
    int GetSecondMode() const { return secondMode_; }

private:
    bool BoxHasText(DWORD kind);

    int userAndJobCheck_;
    bool okAllowed_ = true;
    // As the property sheet makes the dialog.
    int firstMode_ = 0;
    int secondMode_ = 1;
};

class CPassWordDlgPage : public CPassWordDlg {
public:
    using CPassWordDlg::CPassWordDlg;
    bool IsRestrictedInput(DWORD functionId) override;
};

class CPassWordDlgString : public CText {
public:
    using CText::CText;
    int OnInit() override;
    void LoadValue() override;
    bool IsReady() const { return ready_; }

private:
    bool ready_ = false;
};

class CPassWordDlgUserName : public CPassWordDlgString {
public:
    using CPassWordDlgString::CPassWordDlgString;
};

class CPassWordDlgJobName : public CPassWordDlgString {
public:
    using CPassWordDlgString::CPassWordDlgString;
};

class CPassWordDlgPassWord : public CPassWordDlgString {
public:
    using CPassWordDlgString::CPassWordDlgString;
};

class CPassWordDlgOKButton : public COKButton {
public:
    using COKButton::COKButton;
    int AdjustState(int state) override;
};

} // namespace UIProc
