/*
 * Hides the range text while the dialog is in borderless mode, whatever state is passed in.
 */
#include "ui/pages/UserPaperSizeRangeBorderless.h"

#include "ui/pages/DialogUserPaperSize.h"

namespace UIProc {

int CUserPaperSizeRangeBorderless::AdjustState(int)
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    return dialog && dialog->borderless ? ControlState::Hidden : ControlState::Normal;
}

} // namespace UIProc
