#include "ui/framework/controls/ResetDialogButton.h"

#include "ui/framework/DialogCommon.h"

namespace UIProc {

int CResetDialogButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog)
        return 0;
    for (const auto& [type, control] : dialog->Controls()) {
        if (control->IsTarget(control->GetCtrlID()) && !(control->GetFlag() & kKeptOnReset))
            control->ResetToDefault();
    }
    return dialog->RefreshControls(nullptr);
}

// Nothing to reset when no function control of the dialog can be changed.
int CResetDialogButton::AdjustState(int state)
{
    if (!GetDialog() || state == ControlState::Hidden)
        return state;
    return GetDialog()->AreAllFunctionControlsInactive() ? ControlState::Disabled : state;
}

} // namespace UIProc
