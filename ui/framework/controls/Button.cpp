#include "ui/framework/controls/Button.h"

#include "platform/ui/CommCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/resources/USTControlInfo.h"

namespace UIProc {

CButton::CButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CComCtrl(dialog, node, package)
{
}

int CButton::OnInit()
{
    if (!GetNode() || !GetDialog())
        return 1;
    DWORD buddy = 0;
    if (GetNode()->GetAttribute(UIRes::USTAttr::BuddyCtrlId, &buddy))
        buddy_ = GetDlgItem(GetDialog()->GetHwnd(), static_cast<int>(buddy));
    GetNode()->GetAttribute(UIRes::USTAttr::OpenDid, &openDialogId_);
    return 1;
}

// A dialog that ended with OK (or any end with the refresh flag) may have
// changed settings the page shows.
int CButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog || !GetNode())
        return 0;
    int result = IDCANCEL;
    if (GetUIProcManager())
        OpenDialog(&result, GetPackage(), 0);
    if (result == IDOK || (GetFlag() & kButtonRefreshAlways)) {
        dialog->RefreshControls(nullptr);
        IUIDataManager* data = GetDataManager();
        if (data && data->GetCallerKind() != 0 && dialog->IsPageDialog())
            SendMessageW(GetParent(dialog->GetHwnd()), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog->GetHwnd()), 0);
    }
    return 1;
}

int CButton::AdjustState(int state)
{
    if (state == ControlState::Hidden || !GetUIProcManager() || !GetNode() || openDialogId_ == 0)
        return state;
    return GetUIProcManager()->HasAvailableFunction(LOWORD(openDialogId_)) ? state : ControlState::Hidden;
}

int CButton::Show(int command)
{
    int result = CComCtrl::Show(command);
    if (HasOpenedBuddy() && !ShowWindow(buddy_, command) && !IsWindow(buddy_))
        result = 0;
    return result;
}

int CButton::Enable(BOOL enable)
{
    int result = CComCtrl::Enable(enable);
    if (HasOpenedBuddy() && !IsWindow(buddy_))
        result = 0;
    else if (HasOpenedBuddy())
        EnableWindow(buddy_, enable);
    return result;
}

} // namespace UIProc
