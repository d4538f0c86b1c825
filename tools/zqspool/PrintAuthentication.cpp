#include "tools/zqspool/PrintAuthentication.h"

#include <utility>

#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DialogScript.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

namespace zq::spool {
namespace {

// The print-time authentication dialog and the kinds of its controls, as
// the style template names them.
constexpr WORD kPrintTimeDialog = 57851;
constexpr DWORD kUserNameBox = 524;
constexpr DWORD kUserNameChoice = 527;
constexpr DWORD kOKButton = 534;
constexpr DWORD kCancelButton = 18;

// The window of the dialog's first control of the kind; null without one.
HWND ControlOfKind(HWND dialog, DWORD kind)
{
    const UIProc::CDialogCommon* object = DialogObject(dialog);
    if (!object)
        return nullptr;
    for (const auto& [key, control] : object->Controls()) {
        DWORD type = 0;
        const UIRes::CUSTControlInfo* node = control->GetNode();
        if (node && node->GetAttribute(UIRes::USTAttr::Type, &type) && type == kind)
            return control->GetHwnd();
    }
    return nullptr;
}

} // namespace

PrintAuthentication::PrintAuthentication(AuthenticationAnswer answer) : answer_(std::move(answer))
{
    zq::ui::SetDialogScript(kPrintTimeDialog, [this](HWND dialog) { Answer(dialog); });
}

PrintAuthentication::~PrintAuthentication() { zq::ui::SetDialogScript(kPrintTimeDialog, nullptr); }

void PrintAuthentication::Answer(HWND dialog)
{
    shown_ = true;
    std::string reason;
    if (!answer_.screenshot.empty() && !SaveWindowPicture(dialog, answer_.screenshot, reason)) {
        failure_ = reason;
        return;
    }
    if (answer_.cancel) {
        HWND cancel = ControlOfKind(dialog, kCancelButton);
        if (!cancel || !zq::ui::ClickButton(cancel))
            EndDialog(dialog, IDCANCEL);
        return;
    }
    if (answer_.user.empty())
        return;
    // The name is typed into its box once the box is chosen as the source
    // of the name; the dialog keeps OK disabled for a name it refuses.
    if (HWND choice = ControlOfKind(dialog, kUserNameChoice))
        zq::ui::ClickButton(choice);
    HWND box = ControlOfKind(dialog, kUserNameBox);
    HWND ok = ControlOfKind(dialog, kOKButton);
    if (!box || !zq::ui::ReplaceText(box, answer_.user)) {
        failure_ = "the dialog refuses the user name " + Narrow(answer_.user);
        return;
    }
    // The box drops every key it refuses: a name it did not take whole is
    // not confirmed, so that no job goes out under a name cut short.
    const std::u16string taken = zq::ui::WindowText(box);
    if (taken != answer_.user) {
        const bool cut = taken.size() < answer_.user.size() && answer_.user.compare(0, taken.size(), taken) == 0;
        failure_ = cut ? "the dialog refuses the user name: it has " + std::to_string(answer_.user.size()) +
                             " characters, the model allows at most " + std::to_string(taken.size())
                       : "the dialog refuses the user name " + Narrow(answer_.user) +
                             ": it has characters the model does not allow in a user name";
        return;
    }
    if (!ok || !zq::ui::ClickButton(ok))
        failure_ = "the dialog refuses the user name " + Narrow(answer_.user);
}

} // namespace zq::spool
