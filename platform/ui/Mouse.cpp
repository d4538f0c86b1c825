// The mouse of the headless window system: where it rests, which window asked
// to hear when it leaves, and the double-click time.
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <mutex>
#include <utility>

namespace {

using zq::platform::FailWith;

constexpr UINT kDefaultDoubleClickMs = 500;

// The lock is not recursive. It must not be held across SendMessageW, because a window's handler
// may call TrackMouseEvent, which takes it again.
struct MouseState {
    std::mutex lock;
    HWND leaveTracked = nullptr;
    // Set by RestMouse and cleared by MoveMouseAway; TrackMouseEvent compares against it to tell
    // whether a leave is still to come.
    HWND under = nullptr;
    UINT doubleClickMs = kDefaultDoubleClickMs;
};

MouseState& TheMouse()
{
    static MouseState* mouse = new MouseState;
    return *mouse;
}

// x goes in the low word and y in the high word. Negative coordinates keep their low 16 bits, so
// -1 travels as 0xFFFF.
LPARAM PointParam(POINT p) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

// The leave request of a window the mouse is no longer over: it hears
// WM_MOUSELEAVE once, and the request ends.
void LeaveUnless(HWND stillUnder)
{
    HWND left = nullptr;
    {
        std::lock_guard guard(TheMouse().lock);
        // The request is taken out under the lock and the message sent after it, so the handler
        // can ask for tracking again.
        if (TheMouse().leaveTracked && TheMouse().leaveTracked != stillUnder)
            left = std::exchange(TheMouse().leaveTracked, nullptr);
    }
    // The window may have been destroyed since it made its request.
    if (left && IsWindow(left))
        SendMessageW(left, WM_MOUSELEAVE, 0, 0);
}

} // namespace

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    MouseState& mouse = TheMouse();
    std::lock_guard guard(mouse.lock);
    // Answered before the window check because hwndTrack is an output here.
    if (track->dwFlags & TME_QUERY) {
        track->dwFlags = mouse.leaveTracked ? TME_LEAVE : 0;
        track->hwndTrack = mouse.leaveTracked;
        return TRUE;
    }
    if (!IsWindow(track->hwndTrack))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Requests for anything but leaving are accepted without effect.
    if (!(track->dwFlags & TME_LEAVE))
        return TRUE;
    if (track->dwFlags & TME_CANCEL) {
        // A window can cancel its own request only, not one another window made since.
        if (mouse.leaveTracked == track->hwndTrack)
            mouse.leaveTracked = nullptr;
        return TRUE;
    }
    // The mouse is elsewhere already: the leave is reported at once.
    if (mouse.under != track->hwndTrack) {
        // Posted, not sent: the lock is held here.
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    // There is one slot, so a new request replaces that of another window.
    mouse.leaveTracked = track->hwndTrack;
    return TRUE;
}

UINT GetDoubleClickTime()
{
    std::lock_guard guard(TheMouse().lock);
    return TheMouse().doubleClickMs;
}

BOOL SetDoubleClickTime(UINT milliseconds)
{
    std::lock_guard guard(TheMouse().lock);
    TheMouse().doubleClickMs = milliseconds == 0 ? kDefaultDoubleClickMs : milliseconds;
    return TRUE;
}

namespace zq::ui {

bool RestMouse(HWND window, std::optional<POINT> clientPoint)
{
    RECT r{};
    if (!IsWindowVisible(window) || !GetWindowRect(window, &r))
        return false;
    POINT client = clientPoint.value_or(POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    // The window left behind hears WM_MOUSELEAVE before this one hears WM_MOUSEMOVE.
    LeaveUnless(window);
    {
        std::lock_guard guard(TheMouse().lock);
        // Must precede WM_MOUSEMOVE: a handler that calls TrackMouseEvent would otherwise be told
        // at once that the mouse has left.
        TheMouse().under = window;
    }
    SendMessageW(window, WM_MOUSEMOVE, 0, PointParam(client));
    return true;
}

void MoveMouseAway()
{
    {
        std::lock_guard guard(TheMouse().lock);
        TheMouse().under = nullptr;
    }
    LeaveUnless(nullptr);
}

bool RightClick(HWND window)
{
    RECT r{};
    if (!IsWindowVisible(window) || !GetWindowRect(window, &r))
        return false;
    POINT client{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
    // WM_CONTEXTMENU carries screen coordinates, while the button messages carry client ones.
    POINT screen{r.left + client.x, r.top + client.y};
    RestMouse(window, client);
    SendMessageW(window, WM_RBUTTONDOWN, 0, PointParam(client));
    // Each handler may destroy the window, so it is checked again before the next message.
    if (IsWindow(window))
        SendMessageW(window, WM_RBUTTONUP, 0, PointParam(client));
    if (IsWindow(window))
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), PointParam(screen));
    return true;
}

} // namespace zq::ui
