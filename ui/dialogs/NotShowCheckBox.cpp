/*
 * Shows the box only when the dialog's message has a second flag of 1, and passes each click on to
 * the custom message dialog as 1 for ticked and 0 for unticked.
 */
#include "ui/dialogs/NotShowCheckBox.h"

#include "datamgr/MessageDescription.h"
#include "ui/dialogs/DialogCustomMessage.h"

namespace UIProc {

int CNotShowCheckBox::AdjustState(int)
{
    auto* dialog = dynamic_cast<CDialogCustomMessage*>(GetDialog());
    const DataMgr::MessageDescription* info = dialog ? dialog->GetInfo() : nullptr;
    return info && info->secondFlag == 1 ? ControlState::Normal : ControlState::Hidden;
}

int CNotShowCheckBox::OnClick()
{
    auto* dialog = dynamic_cast<CDialogCustomMessage*>(GetDialog());
    if (!dialog)
        return 0;
    return dialog->SetMessageNotShowFlag(IsChecked() ? 1 : 0);
}

} // namespace UIProc
