// A window dragged by its caption: the move loop of the real system, which
// asks the window about each proposed place and pumps the thread's messages
// while the button is down.
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowHooks.h"

namespace {

LPARAM PointParam(POINT p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

// Dispatches what is queued now; a quit request stays for the caller's loop.
void PumpQueued()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessageW(&msg);
    }
}

} // namespace

namespace zq::ui {

bool DragWindowTo(HWND window, POINT topLeft)
{
    if (!IsWindow(window) || !IsWindowVisible(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        return false;
    RECT proposed{};
    GetWindowRect(window, &proposed);
    const LONG width = proposed.right - proposed.left;
    const LONG height = proposed.bottom - proposed.top;
    proposed = RECT{topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height};
    SendMessageW(window, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposed));
    MoveWindow(window, proposed.left, proposed.top, proposed.right - proposed.left, proposed.bottom - proposed.top,
               TRUE);
    // The caption was gripped one pixel inside the window's corner.
    SetCursorPos(proposed.left + 1, proposed.top + 1);
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, PointParam(POINT{1, 1}));
    PostMessageW(window, WM_LBUTTONUP, 0, PointParam(POINT{1, 1}));
    PumpQueued();
    return true;
}

} // namespace zq::ui
