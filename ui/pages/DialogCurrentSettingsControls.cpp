/*
 * Ties a page's button, the popup's close button and its check box to the one popup that the UI
 * manager holds. Each handler looks the popup up afresh through CurrentSettingsPopup and has a
 * path for a missing one. The two buttons change the shown flag and the window together, then have
 * a page refreshed so that the caption follows; the check box touches only the stored per-user
 * choice.
 */
#include "ui/pages/DialogCurrentSettingsControls.h"

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogCurrentSettings.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr WPARAM kRefreshControls = 2;

bool HasWindow(CDialogCommon* dialog) { return dialog && dialog->GetHwnd() && IsWindow(dialog->GetHwnd()); }

} // namespace

// The cast also gives null when the manager's window is of another type.
CDialogCurrentSettings* CurrentSettingsPopup(CComCtrl& control)
{
    CUIProcManagerCommon* manager = control.GetUIProcManager();
    return manager ? dynamic_cast<CDialogCurrentSettings*>(manager->GetCurrentSettingsWindow()) : nullptr;
}

void CCurrentSettingsBtn::LoadValue()
{
    CDialogCurrentSettings* popup = CurrentSettingsPopup(*this);
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!resources)
        return;
    // Without a popup the button keeps the caption for the hidden state.
    const WORD id = popup && popup->CanOpen() ? shownCaption_ : hiddenCaption_;
    std::u16string caption;
    if (resources->LoadString(id, caption))
        SetText(reinterpret_cast<LPCWSTR>(caption.c_str()));
}

int CCurrentSettingsBtn::OnClick()
{
    CDialogCurrentSettings* popup = CurrentSettingsPopup(*this);
    if (!popup)
        return 0;
    const DWORD shown = popup->CanOpen() ? 0 : 1;
    // The flag changes only along with a real window, so the caption refreshed below cannot
    // announce a popup that is not there.
    if (HasWindow(popup)) {
        popup->SetShown(shown);
        ShowWindow(popup->GetHwnd(), shown ? SW_SHOW : SW_HIDE);
    }
    if (CDialogCommon* dialog = GetDialog())
        dialog->RefreshControls(nullptr);
    return 1;
}

int CCurrentSettingsCloseBtn::OnClick()
{
    CDialogCurrentSettings* popup = CurrentSettingsPopup(*this);
    if (!popup)
        return 0;
    popup->SetShown(0);
    if (HasWindow(popup))
        ShowWindow(popup->GetHwnd(), SW_HIDE);
    // The visible page refreshes, so that its button's caption follows.
    for (HWND page : popup->PageWindows())
        if (IsWindow(page) && IsWindowVisible(page)) {
            // Sent, not posted, so the caption is up to date before the click ends. The popup's
            // page list only grows, hence the IsWindow test before a handle is used.
            SendMessageW(page, WM_USER, kRefreshControls, 0);
            break;
        }
    return 1;
}

void CCurrentSettingsFirstCheckBox::LoadValue()
{
    CDialogCurrentSettings* popup = CurrentSettingsPopup(*this);
    const bool checked = popup && popup->IsShownAtFirst();
    SendMessageW(GetHwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CCurrentSettingsFirstCheckBox::OnClick()
{
    CDialogCurrentSettings* popup = CurrentSettingsPopup(*this);
    if (!popup)
        return 0;
    popup->SetShownAtFirst(IsChecked() ? 1 : 0);
    return 1;
}

} // namespace UIProc
