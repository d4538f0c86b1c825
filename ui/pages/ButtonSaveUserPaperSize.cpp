/*
 * Enables Save only when the shown size may be edited and has something to save, and on a click
 * saves it into the dialog and then stores the sizes. Both methods work from the dialog's shared
 * fields, which the other controls also change: currentId, kind and modified.
 */
#include "ui/pages/ButtonSaveUserPaperSize.h"

#include <string>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

namespace {

constexpr DWORD kConfirmOverwrite = 1, kUserLimitReached = 2, kAdminLimitReached = 50;
constexpr int kAnswerCancel = 2;
} // namespace

int CButtonSaveUserPaperSize::AdjustState(int state)
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog || state == ControlState::Hidden)
        return state == ControlState::Hidden ? state : ControlState::Disabled;
    // The custom size entry cannot be saved, nor can a blank name or a size for which
    // ClampEditSize reports nonzero.
    if (dialog->currentId == kCustomSizeEid || dialog->IsNameBlank() || dialog->ClampEditSize(true))
        return ControlState::Disabled;
    // Administrator sizes need a nonzero adminValue; user sizes can be edited without it.
    const bool mayEdit = dialog->adminValue != 0 || dialog->kind == kUserKind;
    const bool somethingToSave = dialog->modified == 1 || dialog->currentId == kNewUserPaperId;
    return mayEdit && somethingToSave ? ControlState::Normal : ControlState::Disabled;
}

int CButtonSaveUserPaperSize::OnClick()
{
    auto* dialog = dynamic_cast<CDialogUserPaperSize*>(GetDialog());
    if (!dialog || !GetDataManager() || !GetDataManager()->GetUIResource())
        return 0;
    if (dialog->RefusesTypedSize())
        return 1;
    CDialogUserPaperSize::SStoredUserPaper before;
    bool saved = false;
    if (dialog->currentId == kNewUserPaperId) {
        if (!dialog->HasRoomForNewSize()) {
            const bool admin = dialog->kind == kAdminKind;
            const DWORD limit = admin ? dialog->adminLimit : dialog->userLimit;
            ShowFunctionMessage(admin ? kAdminLimitReached : kUserLimitReached,
                                {zq::Utf8ToWide(std::to_string(limit))});
            return 1;
        }
        if (!dialog->SaveAsNew())
            return 0;
        saved = true;
    } else if (dialog->currentId >= kFirstUserEid && dialog->modified == 1) {
        if (ShowFunctionMessage(kConfirmOverwrite, {}) == kAnswerCancel)
            return 1;
        // Copied before SaveChanges so that TakeBackSave gets the earlier values if storing fails;
        // for a new size it stays default-constructed.
        before = dialog->StoredUserPaper(dialog->currentId);
        if (!dialog->SaveChanges())
            return 0;
        saved = true;
    }
    if (saved && !dialog->StoreSizes(0)) {
        // Read first, because the dialog calls below may overwrite the thread's last error.
        const DWORD error = GetLastError();
        dialog->TakeBackSave(before);
        dialog->Refresh();
        dialog->ShowNotStored(error, false);
        return 0;
    }
    dialog->modified = 0;
    dialog->Refresh();
    return 1;
}

} // namespace UIProc
