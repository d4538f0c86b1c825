/*
 * Deletes the saved paper size that is current in the dialog, after a confirmation. AdjustState
 * enables the button for saved sizes that may be edited; OnClick deletes through the engine, puts
 * the dialog back on the custom size and stores the list, taking the delete back if storing fails.
 */
#include "ui/pages/ButtonDeleteUserPaperSize.h"

#include "platform/LastError.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

namespace {

constexpr DWORD kConfirmDelete = 3;
constexpr int kAnswerCancel = 2;

bool IsSavedSize(DWORD id) { return id != kCustomSizeEid && id != kNewUserPaperId; }

} // namespace

int CButtonDeleteUserPaperSize::AdjustState(int state)
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog || state == ControlState::Hidden)
        return state == ControlState::Hidden ? state : ControlState::Disabled;
    // Without adminValue, the button is enabled for sizes of the user kind alone.
    const bool mayEdit = dialog->adminValue != 0 || dialog->kind == kUserKind;
    return IsSavedSize(dialog->currentId) && mayEdit ? ControlState::Normal : ControlState::Disabled;
}

int CButtonDeleteUserPaperSize::OnClick()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog || !IsSavedSize(dialog->currentId) || !GetDataManager() || !GetDataManager()->GetUIResource())
        return 0;
    // Any answer but cancel deletes; a cancelled question still counts as a handled click.
    if (ShowFunctionMessage(kConfirmDelete, {}) == kAnswerCancel)
        return 1;
    const DWORD id = dialog->currentId;
    // This must be taken before the delete, as it is what TakeBackDelete is given to restore from.
    const CDialogUserPaperSize::SDeletedUserPaper before = dialog->KeepForDelete(id);
    if (!DeleteUserPaperSize(dialog->Engine(), id))
        return 0;
    DWORD& count = id < kFirstAdminEid ? dialog->userCount : dialog->adminCount;
    // The count stops at 0, since a DWORD would wrap to its largest value.
    count = count > 0 ? count - 1 : 0;
    dialog->currentId = kCustomSizeEid;
    dialog->kind = kUserKind;
    dialog->autoDuplex = static_cast<DWORD>(dialog->GetAutoDuplexCase(kCustomSizeEid));
    dialog->borderless = static_cast<DWORD>(dialog->GetBorderlessCase(kCustomSizeEid));
    dialog->sourceFlagCase = static_cast<DWORD>(dialog->GetSourceFlagCase(kCustomSizeEid));
    if (!dialog->StoreSizes(1)) {
        // Nothing is shown as deleted that the user data still holds.
        const DWORD error = GetLastError();
        // The error code is read before these calls, which could overwrite it.
        dialog->TakeBackDelete(before);
        dialog->Refresh();
        dialog->ShowNotStored(error, true);
        return 0;
    }
    dialog->modified = 0;
    dialog->Refresh();
    return 1;
}

} // namespace UIProc
