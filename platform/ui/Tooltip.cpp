// The tooltip class: tools registered for windows or rectangles, with a
// text or a callback (TTN_GETDISPINFOW to the tool's window).
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogManager.h"

#include <algorithm>
#include <utility>

namespace zq::ui::detail {
namespace {

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    bool callback = false;
    std::u16string text;
    LPARAM param = 0;
};

struct TooltipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int maxWidth = -1;
};

bool SameTool(const Tool& t, const TTTOOLINFOW& info) { return t.hwnd == info.hwnd && t.id == info.uId; }

std::u16string ToolText(HWND tooltip, const Tool& tool)
{
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFOW nm{};
    nm.lParam = tool.param;
    nm.uFlags = tool.flags;
    nm.hdr.hwndFrom = tooltip;
    nm.hdr.idFrom = tool.id;
    nm.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(tool.id), reinterpret_cast<LPARAM>(&nm));
    if (nm.lpszText && nm.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(nm.lpszText))
        return nm.lpszText;
    if (nm.lpszText && IS_INTRESOURCE(nm.lpszText)) {
        WCHAR buffer[512];
        int n = LoadStringW(nm.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(nm.lpszText)), buffer, 512);
        return std::u16string(buffer, static_cast<std::size_t>(std::max(n, 0)));
    }
    return std::u16string(nm.szText, std::find(nm.szText, nm.szText + 80, u'\0'));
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
            int n = LoadStringW(info->hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpszText)), buffer, 512);
            t.text.assign(buffer, static_cast<std::size_t>(std::max(n, 0)));
        } else if (!t.callback) {
            t.text = TextFrom(info->lpszText);
        }
        t.param = info->lParam;
        std::erase_if(s->tools, [&](const Tool& x) { return SameTool(x, *info); });
        s->tools.push_back(std::move(t));
        return TRUE;
    }
    case TTM_DELTOOLW:
        if (info)
            std::erase_if(s->tools, [&](const Tool& x) { return SameTool(x, *info); });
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
        if (info && info->lpszText)
            for (const Tool& t : s->tools)
                if (SameTool(t, *info))
                    CopyTextOut(ToolText(hwnd, t), info->lpszText, static_cast<int>(wParam ? wParam : 80));
        return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_ACTIVATE: s->active = wParam != 0; return 0;
    case TTM_SETMAXTIPWIDTH: return std::exchange(s->maxWidth, static_cast<int>(lParam));
    case TTM_SETDELAYTIME: return 0;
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
    for (const Tool& t : s->tools)
        if (t.hwnd == toolWindow && t.id == id)
            return ToolText(tooltip, t);
    return std::nullopt;
}

} // namespace zq::ui::detail
