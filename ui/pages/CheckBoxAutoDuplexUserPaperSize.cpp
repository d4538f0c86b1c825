/*
 * Keeps the dialog's autoDuplex field in step with the box and, on a click, updates the name
 * suffix, the modified mark and the size range to match.
 */
#include "ui/pages/CheckBoxAutoDuplexUserPaperSize.h"

#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

void CCheckBoxAutoDuplexUserPaperSize::LoadValue()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (dialog)
        SendMessageW(GetHwnd(), BM_SETCHECK, dialog->autoDuplex == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CCheckBoxAutoDuplexUserPaperSize::OnClick()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog)
        return 0;
    dialog->autoDuplex = IsChecked() ? 1 : 0;
    dialog->ApplySuffixName(PaperIdEntry::AutoDuplexSuffix, dialog->autoDuplex != 0);
    const DWORD id = dialog->currentId;
    // Switching the box back to the stored setting clears the mark unless another edit still
    // differs; the custom size is then unmodified, while a new size is marked at each click.
    if (id != kNewUserPaperId && static_cast<DWORD>(dialog->GetAutoDuplexCase(id)) == dialog->autoDuplex)
        dialog->SetModified(id != kCustomSizeEid && dialog->EditDiffersFromStored(id) ? 1 : 0);
    else
        dialog->SetModified(1);
    dialog->LoadSizeRange();
    if (dialog->currentId == kNewUserPaperId)
        dialog->ClampEditSize(false);
    dialog->Refresh();
    return 1;
}

} // namespace UIProc
