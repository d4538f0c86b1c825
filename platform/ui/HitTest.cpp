// Which window is under a point, and the conversions between screen and
// client coordinates (windows have no frame: client and window origins are
// the same point).
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

using namespace zq::ui::detail;
using zq::platform::FailWith;

namespace {

constexpr char16_t kDesktopClass[] = u"#32769";

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool IsGroupBox(const WindowData& w) { return w.className == u"Button" && (w.style & BS_TYPEMASK) == BS_GROUPBOX; }

bool IsShownChild(const WindowData* w) { return w && (w->style & WS_CHILD) && (w->style & WS_VISIBLE); }

// The first visible child (creation order is the top of the order) whose
// rectangle in the parent's client coordinates holds the point.
HWND ChildAt(HWND parent, POINT clientPoint, bool passOverGroupBoxes)
{
    WindowData* p = Find(parent);
    if (!p)
        return nullptr;
    HWND groupBox = nullptr;
    for (HWND child : p->children) {
        WindowData* c = Find(child);
        if (!IsShownChild(c) || !Contains(c->rect, clientPoint))
            continue;
        if (passOverGroupBoxes && IsGroupBox(*c)) {
            if (!groupBox)
                groupBox = child;
            continue;
        }
        return child;
    }
    return groupBox;
}

} // namespace

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!point)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return MapWindowPoints(nullptr, hwnd, point, 1) != 0 || IsWindow(hwnd) ? TRUE : FALSE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!point)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return MapWindowPoints(hwnd, nullptr, point, 1) != 0 || IsWindow(hwnd) ? TRUE : FALSE;
}

HWND WindowFromPoint(POINT point)
{
    HWND desktop = nullptr;
    for (HWND top : TopLevelWindows()) {
        RECT r{};
        if (!IsWindowVisible(top) || !GetWindowRect(top, &r) || !Contains(r, point))
            continue;
        // The desktop lies below every other window.
        if (Find(top)->className == kDesktopClass) {
            desktop = top;
            continue;
        }
        HWND found = top;
        for (;;) {
            POINT client = point;
            ScreenToClient(found, &client);
            HWND child = ChildAt(found, client, true);
            if (!child)
                return found;
            found = child;
        }
    }
    return desktop;
}

HWND RealChildWindowFromPoint(HWND parent, POINT point)
{
    RECT client{};
    if (!GetClientRect(parent, &client))
        return nullptr;
    if (HWND child = ChildAt(parent, point, true))
        return child;
    return Contains(client, point) ? parent : nullptr;
}
