/*
 * Ends the custom message dialog with its first-button answer once the dialog's own OnOK agrees,
 * and turns any state other than hidden into normal.
 */
#include "ui/dialogs/OKButtonCustomMsgDlg.h"

#include "ui/dialogs/DialogCustomMessage.h"

namespace UIProc {

int COKButtonCustomMsgDlg::AdjustState(int state)
{
    return state == ControlState::Hidden ? ControlState::Hidden : ControlState::Normal;
}

int COKButtonCustomMsgDlg::OnClick()
{
    auto* dialog = dynamic_cast<CDialogCustomMessage*>(GetDialog());
    if (dialog && dialog->OnOK())
        EndDialog(dialog->GetHwnd(), dialog->FirstButtonAnswer());
    return 1;
}

} // namespace UIProc
