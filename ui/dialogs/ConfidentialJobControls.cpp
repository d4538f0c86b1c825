/*
 * Ties the confidential job's check box to the password, user name and job name it needs. A click
 * lets the base class handle the tick, then FillsWithoutDialog decides whether the stored values
 * are enough; if not, the dialog opens, and cancelling it takes the tick back. Both controls read
 * their function's availability once in OnInit, and AdjustState uses that stored answer to hide
 * them.
 */
#include "ui/dialogs/ConfidentialJobControls.h"

#include "ui/dialogs/CommExPasswordDialog.h"
#include "ui/dialogs/CommExPasswordText.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

namespace {

constexpr int kDialogCancelled = 2;
constexpr DWORD kUnchecked = 0;
constexpr DWORD kLoginNameUsed = 0;
constexpr DWORD kTyped = 1;
// The length checks of the page run in dialog mode 0.
constexpr DWORD kPageMode = 0;
// The user-name check measures function 802 instead of 444 when the gate of
// mode 0 is off and authentication is on.
constexpr DWORD kLoginGateZero = 443;
constexpr DWORD kAuthentication = 192;
constexpr DWORD kAuthenticationName = 802;

int AdjustForAvailability(int state, int available)
{
    return state == ControlState::Hidden || !available ? ControlState::Hidden : state;
}

} // namespace

int CCheckBoxConfidentialJob::OnInit()
{
    available_ = IsFunctionAvailable();
    return CCheckBox::OnInit();
}

int CCheckBoxConfidentialJob::AdjustState(int state) { return AdjustForAvailability(state, available_); }

bool CCheckBoxConfidentialJob::FillsWithoutDialog()
{
    using namespace PasswordFunction;
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!manager || !manager->IsPasswordLengthValid(nullptr))
        return false;
    // The password is checked first, so no login name is written when the dialog has to open for
    // the password anyway.
    if (!manager->IsUserNameLengthValid(nullptr, kPageMode)) {
        std::u16string login;
        // The login name steps in only while UserNameTyped is 0; another value leaves the name to
        // the dialog.
        if (PasswordText::ItemValue(*this, UserNameTyped) != kLoginNameUsed || !PasswordText::LoginName(login))
            return false;
        const bool usesAuthenticationName = PasswordText::ItemValue(*this, kLoginGateZero) != 1 &&
                                            PasswordText::ItemValue(*this, kAuthentication) == 1;
        PasswordText::WriteFunctionString(*this, usesAuthenticationName ? kAuthenticationName : UserName, login);
    }
    // A job name that fails its length check opens the dialog only when JobNameTyped is 1; with
    // JobNameTyped at 0 the same name passes.
    return manager->IsJobNameLengthValid(nullptr, kPageMode) || PasswordText::ItemValue(*this, JobNameTyped) != kTyped;
}

int CCheckBoxConfidentialJob::OnClick()
{
    if (CCheckBox::OnClick() != 1)
        return 0;
    if (!IsChecked() || FillsWithoutDialog())
        return 1;
    // Starting as cancelled means that a dialog which never writes a result also unticks the box.
    int result = kDialogCancelled;
    OpenDialog(&result, GetPackage(), 0);
    if (result == kDialogCancelled && GetDataManager()) {
        std::vector<DWORD> messages;
        GetDataManager()->SetItemValue(GetFid(), kUnchecked, 0, &messages, 0, 0, 0);
    }
    if (GetDialog())
        GetDialog()->RefreshControls(nullptr);
    return 1;
}

int CButtonConfidentialJob::OnInit()
{
    available_ = IsFunctionAvailable();
    return CButton::OnInit();
}

int CButtonConfidentialJob::AdjustState(int state)
{
    return CButton::AdjustState(AdjustForAvailability(state, available_));
}

} // namespace UIProc
