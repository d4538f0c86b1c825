// The current-settings window is disabled while a dialog, message or
// question it could interfere with is up, and enabled again on every path.
#pragma once

#include "platform/ui/WinUser.h"
#include "ui/framework/DialogCommon.h"

namespace UIProc {

class CurrentSettingsDisabled {
public:
    explicit CurrentSettingsDisabled(CDialogCommon* window) : window_(window ? window->GetHwnd() : nullptr)
    {
        if (window_)
            EnableWindow(window_, FALSE);
    }
    ~CurrentSettingsDisabled()
    {
        if (window_ && IsWindow(window_))
            EnableWindow(window_, TRUE);
    }
    CurrentSettingsDisabled(const CurrentSettingsDisabled&) = delete;
    CurrentSettingsDisabled& operator=(const CurrentSettingsDisabled&) = delete;

private:
    HWND window_;
};

} // namespace UIProc
