/*
 * A click closes the dialog as cancelled; the result is 1 even without a dialog.
 */
#include "ui/framework/controls/CancelButton.h"

#include "ui/framework/DialogCommon.h"

namespace UIProc {

int CCancelButton::OnClick()
{
    if (CDialogCommon* dialog = GetDialog())
        EndDialog(dialog->GetHwnd(), IDCANCEL);
    return 1;
}

} // namespace UIProc
