// The restricted-function dialog (kind 372): the user name and password the
// driver sends with jobs that use functions the printer keeps for
// registered users. OK keeps them for the Windows user and the printer
// driver, the password only in the user's protected form; when they cannot
// be kept the user is told so and the dialog stays open.
#pragma once

#include <string>

#include "ui/framework/DialogCommon.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

// The per-user values of the driver's key.
inline constexpr char16_t kRestrictedUserValue[] = u"ZQRFUM";
inline constexpr char16_t kRestrictedPasswordValue[] = u"ZQRFPW";
// How many characters of each box OK keeps.
inline constexpr std::size_t kRestrictedUserChars = 15;
inline constexpr std::size_t kRestrictedPasswordChars = 23;

class CRestrictFunctionDlg : public CDialogCommon {
public:
    using CDialogCommon::CDialogCommon;
};

class CRestrictFunctionDlgString : public CText {
public:
    // password: the password's character set instead of the user name's.
    CRestrictFunctionDlgString(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               bool password);
    int OnInit() override;

private:
    bool password_;
};

class CRestrictFunctionDlgUserName : public CRestrictFunctionDlgString {
public:
    CRestrictFunctionDlgUserName(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
        : CRestrictFunctionDlgString(dialog, node, package, false)
    {
    }
};

class CRestrictFunctionDlgPassWord : public CRestrictFunctionDlgString {
public:
    CRestrictFunctionDlgPassWord(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
        : CRestrictFunctionDlgString(dialog, node, package, true)
    {
    }
};

class CRestrictFunctionDlgOKButton : public COKButton {
public:
    using COKButton::COKButton;
    int OnClick() override;

private:
    // The text of the dialog's box of the class, at most the characters.
    template <typename Box>
    std::u16string BoxText(std::size_t mostChars);
    bool StoreValues(const std::u16string& user, const std::u16string& password);
};

} // namespace UIProc
