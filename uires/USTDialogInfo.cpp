/*
 * Makes a dialog's control records from its node on demand; BuildControls destroys the earlier
 * records, so pointers to them do not outlive it.
 */
#include "uires/USTDialogInfo.h"

namespace UIRes {

USTControlList& CUSTDialogInfo::GetControls()
{
    if (controls_.empty())
        BuildControls();
    return controls_;
}

void CUSTDialogInfo::BuildControls()
{
    controls_.clear();
    AppendChildRecords(Node(), USTKind::Control, &controls_);
}

} // namespace UIRes
