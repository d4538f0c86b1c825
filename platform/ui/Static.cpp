// The Static class: text labels, icons and bitmaps.
#include "platform/ui/WindowSystem.h"

namespace zq::ui::detail {
namespace {
// Keeps one image handle per Static control, swapping or returning it on the icon and image
// messages and leaving other messages to DefWindowProcW.
struct StaticState : ControlState {
    HANDLE image = nullptr;
};
} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    StaticState* s = StateOf<StaticState>(hwnd);
    if (!s)
        return 0;
    switch (message) {
    case STM_SETICON:
    case STM_SETIMAGE: {
        HANDLE old = s->image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous handle
        // goes back to the sender, not freed here.
        s->image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace zq::ui::detail
