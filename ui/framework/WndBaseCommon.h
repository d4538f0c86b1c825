// The root of the driver's window classes: what a window object answers for
// the messages its class does not handle.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/WinUser.h"

namespace UIProc {

class CWndBaseCommon {
public:
    CWndBaseCommon() = default;
    virtual ~CWndBaseCommon() = default;
    CWndBaseCommon(const CWndBaseCommon&) = delete;
    CWndBaseCommon& operator=(const CWndBaseCommon&) = delete;

    virtual LRESULT DefaultMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace UIProc
