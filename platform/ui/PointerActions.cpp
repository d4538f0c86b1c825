// Left-button actions at a point of a window, as the mouse delivers them: the
// cursor moves to the point, and the button and move messages go to the
// window, or, when it is a disabled child, to its nearest enabled ancestor
// (a disabled control's clicks reach the dialog it lies on), in that window's
// client coordinates.
#include "platform/ui/UiDriver.h"
#include "platform/ui/WinUser.h"

#include <cstdlib>

namespace {

// Enough intermediate moves that a drag is seen on its way, not as a jump.
constexpr int kDragSteps = 8;

bool Inside(HWND window, POINT client)
{
    RECT r{};
    return GetClientRect(window, &r) && client.x >= r.left && client.x < r.right && client.y >= r.top &&
           client.y < r.bottom;
}

// The window that hears the mouse over `window`: itself, or the nearest
// enabled ancestor of a disabled child; null when none would.
HWND Receiver(HWND window)
{
    HWND target = window;
    while (target && !IsWindowEnabled(target)) {
        if (!(GetWindowLongPtrW(target, GWL_STYLE) & WS_CHILD))
            return nullptr;
        target = GetParent(target);
    }
    // A window whose own window is disabled (under a modal dialog) hears nothing.
    for (HWND up = target; up && (GetWindowLongPtrW(up, GWL_STYLE) & WS_CHILD); up = GetParent(up))
        if (HWND parent = GetParent(up); parent && !IsWindowEnabled(parent))
            return nullptr;
    return target;
}

LPARAM PointParam(POINT p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

// Moves the cursor to the point of `window` and sends the message to the
// receiver with the point in its coordinates.
void SendAt(HWND window, HWND receiver, POINT client, UINT message, WPARAM keys)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    POINT local = screen;
    ScreenToClient(receiver, &local);
    SendMessageW(receiver, message, keys, PointParam(local));
}

HWND ReceiverFor(HWND window, std::initializer_list<POINT> points)
{
    if (!IsWindow(window) || !IsWindowVisible(window))
        return nullptr;
    for (POINT p : points)
        if (!Inside(window, p))
            return nullptr;
    return Receiver(window);
}

} // namespace

namespace zq::ui {

bool ClickAt(HWND window, POINT client)
{
    HWND receiver = ReceiverFor(window, {client});
    if (!receiver)
        return false;
    SendAt(window, receiver, client, WM_MOUSEMOVE, 0);
    SendAt(window, receiver, client, WM_LBUTTONDOWN, MK_LBUTTON);
    if (IsWindow(receiver) && IsWindow(window))
        SendAt(window, receiver, client, WM_LBUTTONUP, 0);
    return true;
}

bool DragAt(HWND window, POINT from, POINT to)
{
    HWND receiver = ReceiverFor(window, {from, to});
    if (!receiver)
        return false;
    SendAt(window, receiver, from, WM_MOUSEMOVE, 0);
    SendAt(window, receiver, from, WM_LBUTTONDOWN, MK_LBUTTON);
    for (int step = 1; step <= kDragSteps && IsWindow(receiver) && IsWindow(window); ++step) {
        const POINT at{from.x + (to.x - from.x) * step / kDragSteps, from.y + (to.y - from.y) * step / kDragSteps};
        SendAt(window, receiver, at, WM_MOUSEMOVE, MK_LBUTTON);
    }
    if (IsWindow(receiver) && IsWindow(window))
        SendAt(window, receiver, to, WM_LBUTTONUP, 0);
    return true;
}

} // namespace zq::ui
