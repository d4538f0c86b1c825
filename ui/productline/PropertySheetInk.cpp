/*
 * Puts a paper check in front of the common page's apply. Each test that finds no reason to ask
 * passes straight on to the base class; after a mismatch the user's answer decides whether to
 * apply or to stay on the page.
 */
#include "ui/productline/PropertySheetInk.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/DialogPaperUnMatchAlert.h"
#include "ui/productline/UIProcPaperInfo.h"

namespace UIProc {

CPropertySheetInk::~CPropertySheetInk() = default;

int CPropertySheetInk::RefuseApply()
{
    // A dialog procedure answers PSN_APPLY through DWLP_MSGRESULT, so the refusal has to be stored
    // there; the returned 1 does not carry it.
    if (CDialogCommon* dialog = GetDialog())
        SetWindowLongPtrW(dialog->GetHwnd(), DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
}

int CPropertySheetInk::OnApply(NMHDR* header)
{
    CUIDataPackageCommon* package = GetPackage();
    CUIProcManagerCommon* manager = package ? package->GetUIProcManager() : nullptr;
    if (!manager || !manager->NeedsPaperSourceCheck(this, 0, 0))
        return CPropertySheetCommon::OnApply(header);
    // A sheet that may not change settings never checks; one whose user
    // confirmed the paper once does not ask again while it is open.
    if (manager->IsPaperSourceCheckPending())
        manager->SetPaperSourceCheckPending(manager->MayChangeSettings());
    // Read again because the lines above may just have cleared it.
    if (!manager->IsPaperSourceCheckPending())
        return CPropertySheetCommon::OnApply(header);
    const DWORD mismatch = CUIProcPaperInfo(package).CheckPaper();
    if ((mismatch & PaperMismatch::Both) == 0)
        return CPropertySheetCommon::OnApply(header);
    const int answer = manager->RunDialog(GetDialog(), package, manager->GetPaperAlertDialogID());
    // Of these answers OK alone clears the pending flag. After the other ones it stays set, so a
    // later apply can compare the papers again.
    switch (answer) {
    case IDOK: manager->SetPaperSourceCheckPending(0); return CPropertySheetCommon::OnApply(header);
    case kAlertShowPaperInfo:
        manager->RunDialog(GetDialog(), package, manager->GetPaperSourceInfoDialogID());
        if (CDialogCommon* dialog = GetDialog())
            dialog->RefreshControls(nullptr);
        return RefuseApply();
    case kAlertClosed: return RefuseApply();
    default: return CPropertySheetCommon::OnApply(header);
    }
}

} // namespace UIProc
