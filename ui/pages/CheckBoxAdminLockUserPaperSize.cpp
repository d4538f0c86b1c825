/*
 * Shows and changes the dialog's kind field, which the Save button reads when it picks the limit
 * and decides whether editing is allowed. The box keeps no state of its own: LoadValue copies kind
 * to the window and OnClick copies it back.
 */
#include "ui/pages/CheckBoxAdminLockUserPaperSize.h"

#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

CCheckBoxAdminLockUserPaperSize::CCheckBoxAdminLockUserPaperSize(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                                 CUIDataPackageCommon* package)
    : CCheckBox(dialog, node, package)
{
    // Registers the box with its dialog as a plain pointer; in any other dialog it stays
    // unregistered.
    if (auto* owner = dynamic_cast<CDialogUserPaperSize*>(dialog))
        owner->lockBox = this;
}

void CCheckBoxAdminLockUserPaperSize::LoadValue()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (dialog)
        SendMessageW(GetHwnd(), BM_SETCHECK, dialog->kind == kAdminKind ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CCheckBoxAdminLockUserPaperSize::AdjustState(int state)
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (state == ControlState::Hidden || state == ControlState::Disabled || !dialog)
        return dialog ? state : ControlState::Disabled;
    // Only a size not yet saved can change kind, and only with a nonzero adminValue.
    return dialog->adminValue != 0 && dialog->currentId == kNewUserPaperId ? ControlState::Normal
                                                                           : ControlState::Disabled;
}

int CCheckBoxAdminLockUserPaperSize::OnClick()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog)
        return 0;
    const DWORD checked = IsChecked() ? kAdminKind : kUserKind;
    // An unchanged kind must not mark the size as modified.
    if (checked != dialog->kind) {
        dialog->kind = checked;
        dialog->SetModified(1);
    }
    dialog->Refresh();
    return 1;
}

} // namespace UIProc
