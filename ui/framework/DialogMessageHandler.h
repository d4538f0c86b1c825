// The object that hosts a dialog (a property-sheet page) and answers, in the
// dialog's place, its initialisation, destruction, refresh and unhandled
// messages.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"

namespace UIProc {

class IDialogMessageHandler {
public:
    virtual ~IDialogMessageHandler() = default;
    virtual int OnInitDialog() = 0;
    virtual int OnDestroy() = 0;
    virtual LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnRefresh() = 0;
};

} // namespace UIProc
