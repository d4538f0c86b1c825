/*
 * Decides at each click, from the current job type mode, what the settings button opens: mode 3
 * and mode 4 have dialogs of their own, and other modes fall through to CButton's click.
 */
#include "ui/pages/JobTypeSettingsButton.h"

#include "ui/framework/DialogCommon.h"
#include "ui/pages/JobControlIds.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {
namespace {

constexpr DWORD kConfidentialMode = 3;
constexpr DWORD kAuthenticationMode = 4;
constexpr DWORD kConfidentialDialog = 6260;
constexpr DWORD kAuthenticationDialog = 57851;
constexpr DWORD kNoAuthenticationLogin = 3;
constexpr DWORD kAuthenticationMessage = 180;

} // namespace

int CJobTypeSettingsButton::OnClick()
{
    const DWORD mode = ItemValue(GetDataManager(), JobFid::JobTypeMode);
    DWORD dialogId = 0;
    if (mode == kConfidentialMode) {
        dialogId = kConfidentialDialog;
    } else if (mode == kAuthenticationMode) {
        // This login mode has nothing to set, so the message replaces the dialog and the click
        // ends as handled.
        if (ItemValue(GetDataManager(), JobFid::AuthenticationMode) == kNoAuthenticationLogin) {
            ShowFunctionMessage(kAuthenticationMessage, {});
            return 1;
        }
        dialogId = kAuthenticationDialog;
    } else {
        return CButton::OnClick();
    }
    int result = kDialogCancelled;
    OpenDialog(&result, GetPackage(), dialogId);
    // After Cancel the controls are refreshed only if the button's flag contains
    // kButtonRefreshAlways.
    if ((result == kDialogOk || (GetFlag() & kButtonRefreshAlways)) && GetDialog())
        GetDialog()->RefreshControls(nullptr);
    return 1;
}

} // namespace UIProc
