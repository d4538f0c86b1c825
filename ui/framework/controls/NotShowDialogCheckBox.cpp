/*
 * Passes the box's check state to its dialog as 1 or 0 on a click, and returns 0 when there is no
 * dialog.
 */
#include "ui/framework/controls/NotShowDialogCheckBox.h"

#include "ui/framework/DialogCommon.h"

namespace UIProc {

int CNotShowDialogCheckBox::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog)
        return 0;
    dialog->SetDoNotShowAgain(IsChecked() ? 1 : 0);
    return 1;
}

} // namespace UIProc
