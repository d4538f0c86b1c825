/*
 * Ends the custom message dialog with its second answer, and hides the button when the message
 * offers only one (types 0 and 2). It also hides when the dialog is of another class or holds no
 * message, since the button type is then unknown.
 */
#include "ui/dialogs/CancelButtonCustomMsgDlg.h"

#include "datamgr/MessageDescription.h"
#include "ui/dialogs/DialogCustomMessage.h"

namespace UIProc {
namespace {

// The button types that show one button only.
bool HasOneButton(DWORD buttonType) { return buttonType == 0 || buttonType == 2; }

} // namespace

int CCancelButtonCustomMsgDlg::AdjustState(int)
{
    auto* dialog = dynamic_cast<CDialogCustomMessage*>(GetDialog());
    const DataMgr::MessageDescription* info = dialog ? dialog->GetInfo() : nullptr;
    return !info || HasOneButton(info->buttonType) ? ControlState::Hidden : ControlState::Normal;
}

int CCancelButtonCustomMsgDlg::OnClick()
{
    auto* dialog = dynamic_cast<CDialogCustomMessage*>(GetDialog());
    if (dialog)
        EndDialog(dialog->GetHwnd(), dialog->SecondButtonAnswer());
    return 1;
}

} // namespace UIProc
