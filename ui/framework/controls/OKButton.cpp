/*
 * Calls EndDialog only when the dialog's OnOK returns nonzero, so OnOK can refuse the closing.
 */
#include "ui/framework/controls/OKButton.h"

#include "ui/framework/DialogCommon.h"

namespace UIProc {

int COKButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (dialog && dialog->OnOK())
        EndDialog(dialog->GetHwnd(), IDOK);
    return 1;
}

} // namespace UIProc
