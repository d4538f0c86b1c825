// The up-down class: a position within a range, shown in a buddy window; a
// user's arrow click is offered to the parent as UDN_DELTAPOS first.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowSystem.h"

#include "platform/WideString.h"

#include <algorithm>

namespace zq::ui::detail {
namespace {
struct UpDownState : ControlState {
    int min = 100; // the real control's odd default: 100 down to 0
    int max = 0;
    int pos = 0;
    HWND buddy = nullptr;
};

int Clamp(const UpDownState& s, int v) { return std::clamp(v, std::min(s.min, s.max), std::max(s.min, s.max)); }

void ShowInBuddy(HWND hwnd, const UpDownState& s)
{
    if (s.buddy && (GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT))
        SetWindowTextW(s.buddy, Utf8ToWide(std::to_string(s.pos)).c_str());
}
} // namespace

LRESULT UpDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    UpDownState* s = StateOf<UpDownState>(hwnd);
    if (!s)
        return 0;
    switch (message) {
    case UDM_SETRANGE32:
        s->min = static_cast<int>(wParam);
        s->max = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s->min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s->max;
        return 0;
    case UDM_SETPOS32: {
        int old = s->pos;
        s->pos = Clamp(*s, static_cast<int>(lParam));
        ShowInBuddy(hwnd, *s);
        return old;
    }
    case UDM_GETPOS32:
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return s->pos;
    case UDM_SETBUDDY: {
        HWND old = s->buddy;
        s->buddy = reinterpret_cast<HWND>(wParam);
        ShowInBuddy(hwnd, *s);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A click on one arrow: UDN_DELTAPOS (which the parent may refuse by
// answering non-zero), then the new position and WM_VSCROLL/WM_HSCROLL.
void UpDownUserStep(HWND hwnd, int delta)
{
    UpDownState* s = StateOf<UpDownState>(hwnd);
    if (!s || !IsWindowEnabled(hwnd))
        return;
    // An inverted range (min above max) counts its arrows the other way.
    int direction = s->min > s->max ? -delta : delta;
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = direction;
    if (NotifyParent(hwnd, &nm.hdr, UDN_DELTAPOS))
        return;
    s = StateOf<UpDownState>(hwnd);
    if (!s)
        return;
    s->pos = Clamp(*s, nm.iPos + nm.iDelta);
    ShowInBuddy(hwnd, *s);
    UINT scroll = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    HWND parent = GetParent(hwnd);
    SendMessageW(parent, scroll, MAKELONG(SB_THUMBPOSITION, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(hwnd));
    SendMessageW(parent, scroll, MAKELONG(SB_ENDSCROLL, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(hwnd));
}

} // namespace zq::ui::detail
