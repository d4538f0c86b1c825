/*
 * Shows the button's help topic for the dialog's window, then logs the click; without a dialog or
 * a manager it does neither and still returns 1.
 */
#include "ui/framework/controls/HelpButton.h"

#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

// The help command that shows one topic.
constexpr DWORD kShowTopic = 1;

} // namespace

int CHelpButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!dialog || !manager)
        return 1;
    manager->GetHelp().ShowHelp(dialog->GetHwnd(), kShowTopic, GetHelpID());
    manager->LogEvent(kEventHelpClick);
    return 1;
}

} // namespace UIProc
