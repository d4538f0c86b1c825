// Message delivery: synchronous sends through the subclass chain, the posted
// message queue with its pump, default processing and timers on the
// platform clock.
#include "platform/ui/WinCursor.h"
#include "platform/ui/WindowSystem.h"

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace zq::ui::detail {
namespace {

// Where a subclass procedure of a window is running, so that
// DefSubclassProc knows which procedure comes next.
struct ChainFrame {
    HWND hwnd;
    std::size_t level; // subclass entries still below the running one
};
// One stack per thread with the innermost call last, because a procedure that sends a message runs
// the nested chain on its own thread.
thread_local std::vector<ChainFrame> tChain;

// Level n runs subclass entry n - 1, and level 0 runs the window's own procedure. With two
// subclasses a send enters at level 2 and runs the later one; its DefSubclassProc goes on at level
// 1, and the next at level 0. The window is looked up at every step because a procedure may have
// destroyed it.
LRESULT CallLevel(HWND hwnd, std::size_t level, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return 0;
    if (level == 0 || level > w->subclasses.size()) {
        WNDPROC proc = w->proc;
        return proc ? proc(hwnd, message, wParam, lParam) : 0;
    }
    // A copy, because the procedure may add or remove subclasses while it runs, which can move or
    // erase the entry in the vector.
    SubclassEntry entry = w->subclasses[level - 1];
    tChain.push_back({hwnd, level - 1});
    LRESULT result = entry.proc(hwnd, message, wParam, lParam, entry.id, entry.refData);
    tChain.pop_back();
    return result;
}

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    // An absolute time in MonotonicMs milliseconds, not a remaining delay.
    std::uint64_t due;
    TIMERPROC proc;
};

// One queue serves the whole process. The lock is held while messages and timers are picked or
// changed, but not while a window procedure runs.
struct Queue {
    std::mutex lock;
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    // Held apart from the posted messages, so WM_QUIT is handed out only when no posted message
    // matches the filter.
    std::optional<int> quit;
    UINT_PTR nextTimerId = 1;
};

Queue& TheQueue()
{
    static Queue* q = new Queue;
    return *q;
}

// A null window accepts messages for any window, and a given one also accepts those of its
// children. A range of 0 to 0 turns the message filter off.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi)
{
    if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd))
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(zq::MonotonicMs()), POINT{0, 0}};
}

// The first due timer becomes a WM_TIMER message, as on the real platform,
// only when no posted message is waiting.
std::optional<MSG> DueTimer(Queue& q, HWND hwnd, bool remove)
{
    std::uint64_t now = zq::MonotonicMs();
    auto it = std::min_element(q.timers.begin(), q.timers.end(),
                               [](const Timer& a, const Timer& b) { return a.due < b.due; });
    for (; it != q.timers.end(); ++it) {
        if (it->due > now || (hwnd && it->hwnd != hwnd))
            continue;
        // The timer's procedure travels in lParam, where DispatchMessageW looks for it.
        MSG m = MakeMsg(it->hwnd, WM_TIMER, it->id, reinterpret_cast<LPARAM>(it->proc));
        // The next time counts from now and not from the missed one, so a late timer does not fire
        // in a burst. A 100 ms timer due at 500 and taken at 730 is next due at 830. A mere peek
        // leaves it due.
        if (remove)
            it->due = now + it->elapse;
        return m;
    }
    return std::nullopt;
}

std::optional<MSG> TakeMessage(HWND hwnd, UINT lo, UINT hi, bool remove)
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, hwnd, lo, hi))
            continue;
        MSG m = *it;
        if (remove)
            q.posted.erase(it);
        return m;
    }
    // The quit request is reported whatever window or range the caller filters for, and a peek
    // without removal leaves it pending.
    if (q.quit) {
        MSG m = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(*q.quit), 0);
        if (remove)
            q.quit.reset();
        return m;
    }
    // Timers are looked at only if the range lets WM_TIMER through.
    if ((lo == 0 && hi == 0) || (WM_TIMER >= lo && WM_TIMER <= hi))
        return DueTimer(q, hwnd, remove);
    return std::nullopt;
}

// No value means that no timer is set, which GetMessageW takes as having nothing to wait for.
std::optional<std::uint64_t> NextTimerDue()
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    std::optional<std::uint64_t> due;
    for (const Timer& t : q.timers)
        if (!due || t.due < *due)
            due = t.due;
    return due;
}

} // namespace

// Clears both the posted messages and the timers of a window; the default handling of WM_NCDESTROY
// calls it, so that nothing is later dispatched to a window that is gone.
void DropWindowMessages(HWND hwnd)
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    std::erase_if(q.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(q.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace zq::ui::detail

using namespace zq::ui::detail;
using zq::platform::FailWith;

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, 0);
    // Entering at the highest level runs the subclass installed last first. The call happens
    // directly on the caller's thread and bypasses the queue.
    return CallLevel(hwnd, w->subclasses.size(), message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted: the message is queued without a target, and DispatchMessageW
    // later returns 0 for it.
    if (hwnd && !Find(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    q.posted.push_back(MakeMsg(hwnd, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    // There is a single slot, so a second request before the first is taken replaces its exit
    // code.
    q.quit = exitCode;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    std::optional<MSG> m = TakeMessage(hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
    if (!m)
        return FALSE;
    // The hooks run before the caller receives the message and are told whether it was removed or
    // just looked at.
    RunGetMessageHooks(*m, (removeFlags & PM_REMOVE) != 0);
    if (msg)
        *msg = *m;
    return TRUE;
}

// A headless thread has no input: when nothing is queued and no timer can
// fall due on the real clock, waiting would never end, so the call fails.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return FailWith(ERROR_INVALID_PARAMETER, -1);
    for (;;) {
        if (std::optional<MSG> m = TakeMessage(hwnd, filterMin, filterMax, true)) {
            RunGetMessageHooks(*m, true);
            *msg = *m;
            return m->message == WM_QUIT ? FALSE : TRUE;
        }
        std::optional<std::uint64_t> due = NextTimerDue();
        if (!due || zq::IsClockFaked())
            return FailWith(ERROR_INVALID_THREAD_ID, -1);
        std::uint64_t now = zq::MonotonicMs();
        // The times are unsigned, so the difference may be formed only while the due time lies
        // ahead; otherwise it would wrap to a huge wait.
        if (*due > now)
            std::this_thread::sleep_for(std::chrono::milliseconds(*due - now));
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a procedure goes straight to it and skips the window and its subclasses.
    // Without one, WM_TIMER is sent to the window like any other message.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return 0;
    switch (message) {
    // Creation is refused when this message returns zero, so the default has to answer TRUE.
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: w->text = TextFrom(reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    // wParam is the size of the caller's buffer and lParam its address.
    case WM_GETTEXT: return CopyTextOut(w->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: PaintClassic(hwnd); return 0;
    case WM_ERASEBKGND: return EraseClassicBackground(hwnd, reinterpret_cast<HDC>(wParam)) ? TRUE : FALSE;
    case WM_NCDESTROY: DropWindowMessages(hwnd); return 0;
    case WM_SETCURSOR: return DefaultSetCursor(hwnd, lParam);
    case WM_HELP:
    case WM_CONTEXTMENU:
        // Help and context-menu requests a child does not answer go up to its parent.
        if ((w->style & WS_CHILD) && Find(w->parent))
            return SendMessageW(w->parent, message, wParam, lParam);
        return 0;
    default: return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR refData)
{
    WindowData* w = Find(hwnd);
    if (!w || !proc)
        return FALSE;
    // The procedure and the id together identify a subclass. Installing the same pair again
    // changes its data and keeps its place in the chain.
    for (SubclassEntry& e : w->subclasses)
        if (e.proc == proc && e.id == id) {
            e.refData = refData;
            return TRUE;
        }
    // The end of the list is the top of the chain, so a new subclass sees messages before the
    // older ones.
    w->subclasses.push_back({proc, id, refData});
    return TRUE;
}

BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR* refData)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FALSE;
    for (const SubclassEntry& e : w->subclasses)
        if (e.proc == proc && e.id == id) {
            if (refData)
                *refData = e.refData;
            return TRUE;
        }
    return FALSE;
}

BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FALSE;
    auto it = std::find_if(w->subclasses.begin(), w->subclasses.end(),
                           [&](const SubclassEntry& e) { return e.proc == proc && e.id == id; });
    if (it == w->subclasses.end())
        return FALSE;
    // Worked out before the erase, which invalidates the iterator. If entry 2 of three is running
    // with level 2 and removes entry 0, its level drops to 1 and the former entry 1 is still next.
    // If it removes itself, the level stays 2.
    auto removedIndex = static_cast<std::size_t>(it - w->subclasses.begin());
    w->subclasses.erase(it);
    // A removal from inside the chain shifts the levels of the running frames.
    for (ChainFrame& f : tChain)
        if (f.hwnd == hwnd && f.level > removedIndex)
            --f.level;
    return TRUE;
}

LRESULT DefSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Searched from the innermost frame outwards, because a nested send may have put frames of
    // other windows on top, and the same window may be in the chain more than once.
    for (auto it = tChain.rbegin(); it != tChain.rend(); ++it)
        if (it->hwnd == hwnd)
            return CallLevel(hwnd, it->level, message, wParam, lParam);
    // Called outside a subclass procedure of this window, the message goes straight to the
    // window's own procedure.
    return CallLevel(hwnd, 0, message, wParam, lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (hwnd && !Find(hwnd))
        return FailWith<UINT_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    // A timer without a window gets a generated id, starting at 0x7F01, and the caller's id is
    // ignored. The caller needs the returned value to stop it.
    if (!hwnd)
        id = 0x7F00 + q.nextTimerId++;
    // Intervals below 10 ms are raised to 10, so a request for 0 cannot be due again at once and
    // keep the pump busy.
    UINT elapse = std::max<UINT>(elapseMs, 10);
    std::uint64_t due = zq::MonotonicMs() + elapse;
    // Setting a timer that the window already has replaces its interval and procedure and starts
    // its wait afresh.
    for (Timer& t : q.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t = Timer{hwnd, id, elapse, due, proc};
            return id ? id : 1;
        }
    q.timers.push_back(Timer{hwnd, id, elapse, due, proc});
    // Zero would read as failure, so a timer with id 0 is reported as 1 although it is stored, and
    // has to be killed, under 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    // Comparing the sizes shows whether a timer was removed; if none was, the call fails. A
    // WM_TIMER already handed out is not taken back.
    auto before = q.timers.size();
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return q.timers.size() != before ? TRUE : FailWith(ERROR_INVALID_PARAMETER, FALSE);
}

// No dirty region is recorded and no WM_PAINT is queued; the call merely tells whether the window
// exists, with null accepted.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return hwnd == nullptr || Find(hwnd) ? TRUE : FALSE; }
// Paints nothing; the result tells whether the window exists.
BOOL UpdateWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }
