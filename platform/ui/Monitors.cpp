// The monitors of the headless screen: one primary monitor over the desktop
// unless a test sets its own list.
#include "platform/ui/UiDriver.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

using zq::platform::FailWith;

// One lock guards both other fields, which SetMonitors and ResetMonitors change together.
struct MonitorList {
    std::mutex lock;
    std::vector<zq::ui::MonitorSpec> monitors;
    // Kept apart from the vector so that a list set to empty means a screen with no monitors, not
    // a return to the desktop default.
    bool custom = false;
};

MonitorList& TheList()
{
    // Allocated once and never freed, so calls made while static objects are being destroyed still
    // find a live lock.
    static MonitorList* list = new MonitorList;
    return *list;
}

// Hands out a copy, so callers search their snapshot without the lock. The default monitor is
// worked out after the lock is released, and its work area equals its full area.
std::vector<zq::ui::MonitorSpec> Current()
{
    {
        std::lock_guard guard(TheList().lock);
        if (TheList().custom)
            return TheList().monitors;
    }
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    return {zq::ui::MonitorSpec{desktop, desktop, true}};
}

// Index 0 becomes handle 1, which keeps null free for "no monitor"; GetMonitorInfoW subtracts the
// 1 again.
HMONITOR HandleOf(std::size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Horizontal plus vertical steps to the nearest point inside. Right and bottom edges lie outside
// the rectangle, hence the + 1: for a span of 0 to 100, both x = -1 and x = 100 are 1 away.
LONG Distance(const RECT& r, POINT p)
{
    const LONG dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const LONG dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx + dy;
}

LONG Overlap(const RECT& a, const RECT& b)
{
    const LONG w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const LONG h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides must be positive before multiplying, since two negative gaps would give a
    // positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

HMONITOR Fallback(const std::vector<zq::ui::MonitorSpec>& monitors, POINT p, DWORD flags)
{
    if (monitors.empty() || flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].primary)
                return HandleOf(i);
        // A custom list need not mark a primary monitor; the first one then stands in.
        return HandleOf(0);
    }
    std::size_t nearest = 0;
    LONG best = std::numeric_limits<LONG>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const LONG d = Distance(monitors[i].monitor, p);
        // Strictly less, so the earlier monitor wins a tie.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return HandleOf(nearest);
}

} // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    const auto monitors = Current();
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (Contains(monitors[i].monitor, point))
            return HandleOf(i);
    return Fallback(monitors, point, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r{};
    if (!GetWindowRect(hwnd, &r))
        return Fallback(Current(), POINT{0, 0}, flags == MONITOR_DEFAULTTONULL ? flags : MONITOR_DEFAULTTOPRIMARY);
    const auto monitors = Current();
    // The list size serves as "none found", as no valid index reaches it.
    std::size_t best = monitors.size();
    LONG most = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const LONG overlap = Overlap(monitors[i].monitor, r);
        if (overlap > most) {
            most = overlap;
            best = i;
        }
    }
    if (best < monitors.size())
        return HandleOf(best);
    return Fallback(monitors, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    if (!info || info->cbSize < sizeof(MONITORINFO))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const auto monitors = Current();
    const auto index = reinterpret_cast<std::uintptr_t>(monitor);
    // The handle is checked against the list of this moment, so handle 2 fails once the list has
    // shrunk to one monitor.
    if (index == 0 || index > monitors.size())
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const zq::ui::MonitorSpec& m = monitors[index - 1];
    info->rcMonitor = m.monitor;
    info->rcWork = m.work;
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

namespace zq::ui {

void SetMonitors(std::vector<MonitorSpec> monitors)
{
    std::lock_guard guard(TheList().lock);
    TheList().monitors = std::move(monitors);
    TheList().custom = true;
}

void ResetMonitors()
{
    std::lock_guard guard(TheList().lock);
    TheList().monitors.clear();
    TheList().custom = false;
}

} // namespace zq::ui
