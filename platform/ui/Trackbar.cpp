// The trackbar class: a position within a range, moved by the program
// silently and by the user with WM_HSCROLL/WM_VSCROLL to the parent.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zq::ui::detail {
namespace {
// Holds a trackbar's range, position and step sizes and answers the TBM_ messages on them. Each
// message that changes the position or the range ends in clampPos, which keeps the position inside
// the range.
struct TrackbarState : ControlState {
    LONG min = 0;
    LONG max = 100;
    LONG pos = 0;
    LONG page = 20;
    LONG line = 1;
    LONG ticFrequency = 1;
    std::vector<LONG> tics;
};
} // namespace

LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TrackbarState* s = StateOf<TrackbarState>(hwnd);
    if (!s)
        return 0;
    // The inner max keeps the bounds in order, as std::clamp requires, while the ends are set one
    // at a time: with a minimum of 150 and the maximum still 100, the position becomes 150.
    auto clampPos = [s] { s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max)); };
    switch (message) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
        s->pos = static_cast<LONG>(lParam);
        clampPos();
        return 0;
    case TBM_SETRANGE:
        // Both ends are packed in 16-bit words; the SHORT casts keep the sign, so 0xFFF6 is -10.
        s->min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s->max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        clampPos();
        return 0;
    case TBM_SETRANGEMIN:
        s->min = static_cast<LONG>(lParam);
        clampPos();
        return 0;
    case TBM_SETRANGEMAX:
        s->max = static_cast<LONG>(lParam);
        clampPos();
        return 0;
    case TBM_SETTICFREQ: s->ticFrequency = static_cast<LONG>(wParam); return 0;
    case TBM_SETTIC:
        // Both ends of the range are allowed; a tick outside it is refused and not stored.
        if (lParam < s->min || lParam > s->max)
            return FALSE;
        s->tics.push_back(static_cast<LONG>(lParam));
        return TRUE;
    // Answers the previous size, as TBM_SETLINESIZE does.
    case TBM_SETPAGESIZE: return std::exchange(s->page, static_cast<LONG>(lParam));
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: return std::exchange(s->line, static_cast<LONG>(lParam));
    case TBM_GETLINESIZE: return s->line;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace zq::ui::detail
