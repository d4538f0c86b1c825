/*
 * Decides when the password dialog offers its OK button. A text box that loads its value calls
 * CheckOK on the dialog, which stores the new verdict and refreshes the controls; the OK button
 * then takes that verdict from the dialog in AdjustState. The user name and job name boxes also
 * ask the dialog during OnInit whether to restrict their characters.
 */
#include "ui/dialogs/PassWordDlg.h"

#include "ui/dialogs/CommExPasswordDialog.h"
#include "ui/dialogs/CommExPasswordText.h"

namespace UIProc {

namespace {

// The functions of the older dialog whose input may be restricted.
constexpr DWORD kUserNameFunction = 312;
constexpr DWORD kJobNameFunction = 313;
constexpr DWORD kPasswordFunction = 314;

} // namespace

CPassWordDlg::CPassWordDlg(WORD dialogId, CUIDataPackageCommon* package, int userAndJobCheck)
    : CDialogCommon(dialogId, package), userAndJobCheck_(userAndJobCheck)
{
}

bool CPassWordDlg::IsRestrictedInput(DWORD functionId) { return functionId == kPasswordFunction; }

void CPassWordDlg::SetModeFlags(int first, int second)
{
    firstMode_ = first;
    secondMode_ = second;
}

bool CPassWordDlg::BoxHasText(DWORD kind)
{
    // The first box of the wanted class decides; without one the answer is false, which keeps OK
    // off while both names are required.
    for (const auto& [type, control] : Controls()) {
        auto* box = dynamic_cast<CPassWordDlgString*>(control.get());
        if (!box)
            continue;
        const bool wanted = kind == kUserNameFunction ? dynamic_cast<CPassWordDlgUserName*>(box) != nullptr
                                                      : dynamic_cast<CPassWordDlgJobName*>(box) != nullptr;
        if (wanted)
            return box->IsReady() && GetWindowTextLengthW(box->GetHwnd()) > 0;
    }
    return false;
}

void CPassWordDlg::CheckOK()
{
    const bool allowed = !userAndJobCheck_ || (BoxHasText(kUserNameFunction) && BoxHasText(kJobNameFunction));
    if (allowed == okAllowed_)
        return;
    // Takes the new value before the refresh, so a CheckOK call reached from the refresh finds no
    // change and returns early.
    okAllowed_ = allowed;
    RefreshControls(nullptr);
}

bool CPassWordDlgPage::IsRestrictedInput(DWORD functionId)
{
    return CPassWordDlg::IsRestrictedInput(functionId) ||
           PasswordText::ItemValue(DataManager(), PasswordFunction::PageRestriction) == kPageRestrictionOn;
}

int CPassWordDlgString::OnInit()
{
    // Off while CText::OnInit runs, so a LoadValue call made from there does not reach CheckOK,
    // and BoxHasText treats this box as empty.
    ready_ = false;
    CText::OnInit();
    ready_ = true;
    const DWORD fid = GetFid();
    auto* dialog = dynamic_cast<CPassWordDlg*>(GetDialog());
    if ((fid == kUserNameFunction || fid == kJobNameFunction) && dialog && dialog->IsRestrictedInput(fid)) {
        PasswordText::AllowAlphanumeric(*this);
    }
    return 1;
}

void CPassWordDlgString::LoadValue()
{
    CText::LoadValue();
    auto* dialog = dynamic_cast<CPassWordDlg*>(GetDialog());
    if (ready_ && dialog)
        dialog->CheckOK();
}

int CPassWordDlgOKButton::AdjustState(int state)
{
    if (state == ControlState::Hidden)
        return state;
    auto* dialog = dynamic_cast<CPassWordDlg*>(GetDialog());
    return dialog && !dialog->IsOKAllowed() ? ControlState::Disabled : state;
}

} // namespace UIProc
