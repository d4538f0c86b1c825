/*
 * Ties a radio button's check mark to the current value of a function. LoadValue sets the mark
 * from the settings, while clicks and IsValueChanged start from the mark on screen. Storing is
 * shared with the check box through StoreElement.
 */
#include "ui/framework/controls/Radio.h"

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/CheckBox.h"
#include "uires/USTControlInfo.h"

namespace UIProc {

bool CRadio::IsChecked() { return IsDlgButtonChecked(GetParent(GetHwnd()), static_cast<int>(GetCtrlID())) == 1; }

void CRadio::LoadValue()
{
    if (GetFid() == 0)
        return;
    // A node for which IsFlagged800 answers true is shown unchecked even when its element is the
    // current one.
    const bool checked = CurrentValue() == GetElementID() &&
                         !(GetUIProcManager() && GetNode() && GetUIProcManager()->IsFlagged800(GetNode()));
    CheckDlgButton(GetParent(GetHwnd()), static_cast<int>(GetCtrlID()), checked ? BST_CHECKED : BST_UNCHECKED);
}

int CRadio::IsValueChanged()
{
    // A radio without the check reports 1 without comparing anything; a checked one reports 1 only
    // while its element is not yet the current value.
    if (!GetUIProcManager() || !IsChecked())
        return 1;
    return CurrentValue() != GetElementID() ? 1 : 0;
}

int CRadio::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    return CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
}

// The radio that loses the check hears the click too and does nothing.
int CRadio::OnClick() { return IsChecked() ? CommitUserChange(nullptr) : 0; }

} // namespace UIProc
