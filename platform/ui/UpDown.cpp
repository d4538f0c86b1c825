// The up-down class: a position within a range, shown in a buddy window; a
// user's arrow click is offered to the parent as UDN_DELTAPOS first.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowSystem.h"

#include "platform/WideString.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace zq::ui::detail {
namespace {
struct UpDownState : ControlState {
    int min = 100; // the real control's odd default: 100 down to 0
    int max = 0;
    int pos = 0;
    HWND buddy = nullptr;
};

int Clamp(const UpDownState& s, int v) { return std::clamp(v, std::min(s.min, s.max), std::max(s.min, s.max)); }

bool BuddyInt(HWND hwnd, const UpDownState& s)
{
    return s.buddy && (GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT);
}

std::u16string BuddyText(const UpDownState& s)
{
    std::u16string wide(static_cast<std::size_t>(std::max(GetWindowTextLengthW(s.buddy), 0)) + 1, u'\0');
    wide.resize(
        static_cast<std::size_t>(std::max(GetWindowTextW(s.buddy, wide.data(), static_cast<int>(wide.size())), 0)));
    return wide;
}

// Like the real control, a buddy that already shows the position keeps its
// text untouched: rewriting it would move the caret of a user who is typing
// the number to the start of the field.
void ShowInBuddy(HWND hwnd, const UpDownState& s)
{
    if (!BuddyInt(hwnd, s))
        return;
    const std::u16string shown = Utf8ToWide(std::to_string(s.pos));
    if (BuddyText(s) != shown)
        SetWindowTextW(s.buddy, shown.c_str());
}

// With UDS_SETBUDDYINT the position is taken back from the buddy's text,
// so that a number the user typed is where the control stands. Like the
// real control, a text that is no number or lies outside the range leaves
// the position as it was and answers false: a user typing 14 into a field
// of 6 to 72 passes through 1 on the way.
bool TakeFromBuddy(HWND hwnd, UpDownState& s)
{
    if (!BuddyInt(hwnd, s))
        return true;
    const std::string text = WideToUtf8(BuddyText(s));
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE)
        return false;
    if (value != Clamp(s, static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX))))
        return false;
    s.pos = static_cast<int>(value);
    return true;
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
    case UDM_GETPOS32: {
        const bool number = TakeFromBuddy(hwnd, *s);
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = number ? FALSE : TRUE;
        return s->pos;
    }
    // Like the real control, a new buddy keeps its text until the position
    // is set.
    case UDM_SETBUDDY: {
        HWND old = s->buddy;
        s->buddy = reinterpret_cast<HWND>(wParam);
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
    TakeFromBuddy(hwnd, *s);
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
