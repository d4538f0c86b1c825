// The Button class: push buttons, check boxes (two- and three-state), radio
// buttons with automatic groups, group boxes and owner-drawn buttons.
#include "platform/ui/WindowSystem.h"

#include <algorithm>

namespace zq::ui::detail {
namespace {

// Keeps the check, push and image state of one button and answers its messages in ButtonProc. A
// click runs from WM_LBUTTONDOWN, which sets the pushed flag and takes the focus, to WM_LBUTTONUP,
// which clears it and calls ClickAction. That changes the check state of the automatic types and
// then notifies the parent. BM_CLICK sends the same two messages, so both ways of clicking behave
// alike.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    HANDLE image = nullptr;
};

UINT TypeOf(HWND hwnd) { return static_cast<UINT>(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsAutoRadio(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    return w && w->className == u"Button" && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// The radio buttons of one group: from the nearest sibling at or before the
// button that has WS_GROUP up to the next one that has it.
std::vector<HWND> RadioGroup(HWND button)
{
    WindowData* w = Find(button);
    WindowData* p = w ? Find(w->parent) : nullptr;
    if (!p)
        return {button};
    auto& siblings = p->children;
    auto self = std::find(siblings.begin(), siblings.end(), button);
    // Walks back to the group's start, or to the first sibling if none has WS_GROUP. With siblings
    // A (WS_GROUP), B, C and D (WS_GROUP), C gives A, B, C.
    auto first = self;
    while (first != siblings.begin() && !(Find(*first)->style & WS_GROUP))
        --first;
    std::vector<HWND> group;
    for (auto it = first; it != siblings.end(); ++it) {
        if (it != first && (Find(*it)->style & WS_GROUP))
            break;
        group.push_back(*it);
    }
    return group;
}

void ClickAction(HWND hwnd)
{
    ButtonState* s = StateOf<ButtonState>(hwnd);
    switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX: s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Cycles unchecked 0, checked 1, indeterminate 2, then back to 0.
    case BS_AUTO3STATE: s->check = (s->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
        // The group holds every kind of sibling in its range, so other controls are filtered out
        // before the message is sent.
        for (HWND other : RadioGroup(hwnd))
            if (other != hwnd && IsAutoRadio(other))
                SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        s->check = BST_CHECKED;
        break;
    default: break;
    }
    // Sent after the state has changed, so a parent that asks for BM_GETCHECK in its handler gets
    // the new value.
    NotifyParentCommand(hwnd, BN_CLICKED);
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonState* s = StateOf<ButtonState>(hwnd);
    if (!s)
        return 0;
    switch (message) {
    case BM_GETCHECK: return s->check;
    case BM_SETCHECK: {
        UINT type = TypeOf(hwnd);
        bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
        // A two-state button cannot show the indeterminate value, so 2 is stored as checked there.
        s->check = (wParam == BST_INDETERMINATE && !threeState) ? BST_CHECKED : static_cast<UINT>(wParam) & 3;
        return 0;
    }
    case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE: s->pushed = wParam != 0; return 0;
    case BM_SETSTYLE: {
        WindowData* w = Find(hwnd);
        // Replaces the low 16 bits, where the BS_ styles lie, and keeps the WS_ bits above them.
        w->style = (w->style & 0xFFFF0000u) | static_cast<WORD>(wParam);
        return 0;
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE: {
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_CLICK:
        if (!IsWindowEnabled(hwnd) || TypeOf(hwnd) == BS_GROUPBOX)
            return 0;
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
        if (TypeOf(hwnd) == BS_GROUPBOX)
            return 0;
        s->pushed = true;
        SetFocus(hwnd);
        return 0;
    case WM_LBUTTONUP:
        // A release without a press before it is no click.
        if (!s->pushed)
            return 0;
        s->pushed = false;
        ClickAction(hwnd);
        return 0;
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace zq::ui::detail
