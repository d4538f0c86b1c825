// The tooltip class: tools registered for windows or rectangles, with a
// text or a callback (TTN_GETDISPINFOW to the tool's window). A tool added
// with TTF_SUBCLASS is watched: when the mouse rests on its window the tip
// shows (the tooltip window visible with the tip as its text) until the
// auto-pop delay has passed on the platform clock or the mouse leaves.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogManager.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zq::ui::detail {
namespace {

// Keeps the list of tools of a tooltip window and shows or hides the tip. TooltipProc takes the
// TTM_ messages and edits the TooltipState; Watch hooks the window of a TTF_SUBCLASS tool with
// WatchTool, which sends mouse moves and leaves back to the tooltip as TTM_RELAYEVENT. A relayed
// move goes to ShowTip, which gets the text through ToolText and starts the auto-pop timer; a
// leave, the timer, TTM_POP and deactivation end in Pop. TooltipUserHover reads the same tools but
// neither shows the window nor starts the timer.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    // With TTF_IDISHWND this is itself a window handle; see ToolWindow.
    UINT_PTR id = 0;
    RECT rect{};
    bool callback = false;
    std::u16string text;
    // Handed back to the tool's window as lParam of the TTN_GETDISPINFOW request.
    LPARAM param = 0;
};

// The default delays follow the double-click time, as on the real platform.
constexpr UINT kAutoPopPerDoubleClick = 10;
constexpr UINT kInitialPerDoubleClick = 1;
constexpr UINT kReshowDivisor = 5;
constexpr UINT_PTR kAutoPopTimer = 1;

struct TooltipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int maxWidth = -1;
    // Delays set with TTM_SETDELAYTIME; nullopt follows the double-click time.
    std::optional<UINT> autoPop, initial, reshow;
};

// Worked out at each call, so an unset delay follows a later change of the double-click time. At
// 500 ms the defaults are 5000 for auto-pop, 500 for initial and 100 for reshow.
UINT DelayOf(const TooltipState& s, WPARAM which)
{
    const UINT click = GetDoubleClickTime();
    switch (which) {
    case TTDT_AUTOPOP: return s.autoPop.value_or(click * kAutoPopPerDoubleClick);
    case TTDT_INITIAL: return s.initial.value_or(click * kInitialPerDoubleClick);
    case TTDT_RESHOW: return s.reshow.value_or(click / kReshowDivisor);
    default: return 0;
    }
}

void SetDelay(TooltipState& s, WPARAM which, LPARAM value)
{
    // Only the low word counts, and it is read as signed: 3000 is a delay of 3000 ms, while 0xFFFF
    // is -1 and brings the default back. The longest delay that can be set is therefore 32767 ms.
    const std::optional<UINT> delay = static_cast<short>(LOWORD(static_cast<DWORD>(value))) < 0
                                          ? std::nullopt
                                          : std::optional<UINT>(LOWORD(static_cast<DWORD>(value)));
    switch (which) {
    case TTDT_AUTOPOP: s.autoPop = delay; break;
    case TTDT_INITIAL: s.initial = delay; break;
    case TTDT_RESHOW: s.reshow = delay; break;
    case TTDT_AUTOMATIC: s.autoPop = s.initial = s.reshow = std::nullopt; break;
    default: break;
    }
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// The pair of window and id identifies a tool; the flags take no part, so a caller can delete or
// update a tool without repeating them.
bool SameTool(const Tool& t, const TTTOOLINFOW& info) { return t.hwnd == info.hwnd && t.id == info.uId; }

std::u16string ToolText(HWND tooltip, const Tool& tool)
{
    // A callback tool is asked anew each time, so its text may differ from one showing to the
    // next.
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFOW nm{};
    nm.lParam = tool.param;
    nm.uFlags = tool.flags;
    nm.hdr.hwndFrom = tooltip;
    nm.hdr.idFrom = tool.id;
    nm.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&nm));
    // The reply can be a string pointer, a string resource id or the szText buffer, tried in that
    // order. LPSTR_TEXTCALLBACKW is a marker and not an address, so it must not be read as a
    // string.
    if (nm.lpszText && nm.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(nm.lpszText))
        return nm.lpszText;
    if (nm.lpszText && IS_INTRESOURCE(nm.lpszText)) {
        WCHAR buffer[512];
        int n = LoadStringW(nm.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(nm.lpszText)), buffer, 512);
        return std::u16string(buffer, static_cast<std::size_t>(std::max(n, 0)));
    }
    // The buffer holds 80 characters and may be full with no terminator, so the search stops at
    // its end.
    return std::u16string(nm.szText, std::find(nm.szText, nm.szText + 80, u'\0'));
}

void Pop(HWND tooltip)
{
    // Without this a timer left from the old tip could hide a newer one early.
    KillTimer(tooltip, kAutoPopTimer);
    ShowWindow(tooltip, SW_HIDE);
}

// The mouse came to rest on a watched tool's window: the tip shows beside it
// and pops after the auto-pop delay.
void ShowTip(HWND tooltip, TooltipState& s, HWND toolWindow)
{
    if (!s.active)
        return;
    for (const Tool& t : s.tools) {
        if (!(t.flags & TTF_SUBCLASS) || ToolWindow(t) != toolWindow)
            continue;
        const std::u16string text = ToolText(tooltip, t);
        // The callback runs the program's own code, which may have destroyed the tooltip, so the
        // window is checked again before use.
        if (text.empty() || !IsWindow(tooltip))
            return;
        SetWindowTextW(tooltip, text.c_str());
        ShowWindow(tooltip, SW_SHOWNA);
        // Setting a timer with the same id restarts it, so each further mouse move over the tool
        // prolongs the tip.
        SetTimer(tooltip, kAutoPopTimer, DelayOf(s, TTDT_AUTOPOP), nullptr);
        // A leave request serves once only, so it is renewed at each showing; without it no
        // WM_MOUSELEAVE would come to pop the tip.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, toolWindow, 0};
        TrackMouseEvent(&track);
        return;
    }
}

LRESULT WatchTool(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR tooltip)
{
    auto tip = reinterpret_cast<HWND>(tooltip);
    if ((message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) && IsWindow(tip)) {
        MSG relayed{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    // The message still goes on to the tool's own procedure; watching takes nothing away from it.
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void Watch(HWND tooltip, const Tool& t, bool watch)
{
    if (!(t.flags & TTF_SUBCLASS) || !IsWindow(ToolWindow(t)))
        return;
    // The tooltip's handle is both the subclass id and its data, so several tooltips can watch one
    // window, and watching twice from the same tooltip does not stack.
    if (watch)
        SetWindowSubclass(ToolWindow(t), WatchTool, reinterpret_cast<UINT_PTR>(tooltip),
                          reinterpret_cast<DWORD_PTR>(tooltip));
    else
        RemoveWindowSubclass(ToolWindow(t), WatchTool, reinterpret_cast<UINT_PTR>(tooltip));
}

void RemoveTools(HWND tooltip, TooltipState& s, const TTTOOLINFOW& info)
{
    // The hooks come off first, while the stored flags and windows are still there to find them
    // by.
    for (const Tool& t : s.tools)
        if (SameTool(t, info))
            Watch(tooltip, t, false);
    std::erase_if(s.tools, [&](const Tool& x) { return SameTool(x, info); });
}

} // namespace

LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TooltipState* s = StateOf<TooltipState>(hwnd);
    if (!s)
        return 0;
    auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
    switch (message) {
    case TTM_ADDTOOLW: {
        if (!info)
            return FALSE;
        Tool t;
        t.flags = info->uFlags;
        t.hwnd = info->hwnd;
        t.id = info->uId;
        t.rect = info->rect;
        t.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
        if (!t.callback && info->lpszText && IS_INTRESOURCE(info->lpszText)) {
            WCHAR buffer[512];
            int n = LoadStringW(info->hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpszText)), buffer,
                                512);
            t.text.assign(buffer, static_cast<std::size_t>(std::max(n, 0)));
        } else if (!t.callback) {
            t.text = TextFrom(info->lpszText);
        }
        t.param = info->lParam;
        // Adding a tool with a known window and id replaces the old one. This must come before
        // Watch, since removing the old tool would also take off the hook just set.
        RemoveTools(hwnd, *s, *info);
        Watch(hwnd, t, true);
        s->tools.push_back(std::move(t));
        return TRUE;
    }
    case TTM_DELTOOLW:
        if (info)
            RemoveTools(hwnd, *s, *info);
        return 0;
    case TTM_UPDATETIPTEXTW:
        if (info)
            for (Tool& t : s->tools)
                if (SameTool(t, *info)) {
                    t.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
                    t.text = t.callback ? std::u16string() : TextFrom(info->lpszText);
                }
        return 0;
    case TTM_GETTEXTW:
        // A wParam of zero stands for a buffer of 80 characters.
        if (info && info->lpszText)
            for (const Tool& t : s->tools)
                if (SameTool(t, *info))
                    CopyTextOut(ToolText(hwnd, t), info->lpszText, static_cast<int>(wParam ? wParam : 80));
        return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active)
            Pop(hwnd);
        return 0;
    case TTM_SETMAXTIPWIDTH: return std::exchange(s->maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH: return s->maxWidth;
    case TTM_SETDELAYTIME: SetDelay(*s, wParam, lParam); return 0;
    case TTM_GETDELAYTIME: return static_cast<LRESULT>(DelayOf(*s, wParam));
    case TTM_POP: Pop(hwnd); return 0;
    case TTM_RELAYEVENT: {
        const auto* relayed = reinterpret_cast<const MSG*>(lParam);
        if (relayed && relayed->message == WM_MOUSEMOVE)
            ShowTip(hwnd, *s, relayed->hwnd);
        else if (relayed && relayed->message == WM_MOUSELEAVE)
            Pop(hwnd);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kAutoPopTimer)
            Pop(hwnd);
        return 0;
    // Unhooks the watched windows, which may outlive the tooltip.
    case WM_DESTROY:
        for (const Tool& t : s->tools)
            Watch(hwnd, t, false);
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The text a user sees when resting the mouse on the tool; nothing while the
// tooltip is inactive or the tool is unknown.
std::optional<std::u16string> TooltipUserHover(HWND tooltip, HWND toolWindow, UINT_PTR id)
{
    TooltipState* s = StateOf<TooltipState>(tooltip);
    if (!s || !s->active)
        return std::nullopt;
    // Matches the window and id as registered, so for a TTF_IDISHWND tool toolWindow is the tool's
    // hwnd, not the window named by its id. An empty text comes back as an empty string, not as
    // nullopt.
    for (const Tool& t : s->tools)
        if (t.hwnd == toolWindow && t.id == id)
            return ToolText(tooltip, t);
    return std::nullopt;
}

} // namespace zq::ui::detail
