// The Edit class: single-line text entry with selection, a length limit,
// read-only and digits-only styles, and the EN_* notifications of every
// change of its text.
#include "platform/ui/WindowSystem.h"

#include "platform/WideString.h"

#include <algorithm>

namespace zq::ui::detail {
namespace {

constexpr std::size_t kDefaultLimit = 30000;
constexpr WCHAR kBackspace = 0x08;

// The selection is the half-open range from selStart to selEnd, in UTF-16 units; equal ends mean a
// bare caret.
struct EditState : ControlState {
    std::size_t limit = kDefaultLimit;
    std::size_t selStart = 0;
    std::size_t selEnd = 0;
};

// Read afresh on each use, so a change by EM_SETREADONLY counts from the next key on.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

void NotifyChanged(HWND hwnd)
{
    NotifyParentCommand(hwnd, EN_UPDATE);
    NotifyParentCommand(hwnd, EN_CHANGE);
}

std::u16string CaseForStyle(HWND hwnd, std::u16string text)
{
    DWORD style = StyleOf(hwnd);
    if (style & ES_UPPERCASE)
        return WideUpper(text);
    if (style & ES_LOWERCASE)
        return WideLower(text);
    return text;
}

// Replaces the selection with the text, cut to what the limit leaves room
// for; answers false when nothing of it fits.
bool ReplaceSelection(HWND hwnd, EditState& s, std::u16string text)
{
    WindowData* w = Find(hwnd);
    // Both ends are clamped to the present text, and b never falls before a, so the replace below
    // stays in range.
    std::size_t a = std::min(s.selStart, w->text.size());
    std::size_t b = std::min(std::max(s.selEnd, a), w->text.size());
    // With limit 10, 8 characters and 3 of them selected, 5 remain and room is 5. The inner min
    // gives room 0 instead of wrapping when the text is already over the limit, which WM_SETTEXT
    // allows.
    std::size_t room = s.limit - std::min(s.limit, w->text.size() - (b - a));
    bool cut = text.size() > room;
    if (cut) {
        text.resize(room);
        NotifyParentCommand(hwnd, EN_MAXTEXT);
    }
    // An empty text goes on when something is selected: that is how backspace deletes.
    if (text.empty() && a == b)
        return false;
    w->text.replace(a, b - a, CaseForStyle(hwnd, text));
    // The caret is set behind the new text before the parent is told of the change.
    s.selStart = s.selEnd = a + text.size();
    NotifyChanged(hwnd);
    return true;
}

// Judges typed characters only; EM_REPLACESEL goes straight to ReplaceSelection, so it also
// changes a read-only edit. Control characters below 0x20 are refused in any style.
bool AcceptsChar(HWND hwnd, WCHAR c)
{
    DWORD style = StyleOf(hwnd);
    if (style & ES_READONLY)
        return false;
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9'))
        return false;
    return c >= 0x20;
}

void OnChar(HWND hwnd, EditState& s, WCHAR c)
{
    WindowData* w = Find(hwnd);
    if (c == kBackspace) {
        if (StyleOf(hwnd) & ES_READONLY)
            return;
        // With no selection, backspace first selects the one unit before the caret. At position 0
        // nothing is selected, so nothing changes and no notification goes out.
        if (s.selStart == s.selEnd && s.selStart > 0)
            --s.selStart;
        if (s.selStart != s.selEnd)
            ReplaceSelection(hwnd, s, {});
        return;
    }
    if (!AcceptsChar(hwnd, c)) {
        MessageBeep(0);
        return;
    }
    ReplaceSelection(hwnd, s, std::u16string(1, c));
    (void)w;
}

} // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState* s = StateOf<EditState>(hwnd);
    WindowData* w = Find(hwnd);
    if (!s || !w)
        return 0;
    switch (message) {
    case WM_SETTEXT: {
        std::u16string text = TextFrom(reinterpret_cast<LPCWSTR>(lParam));
        // The limit is not applied here; it bounds only what goes through ReplaceSelection.
        w->text = CaseForStyle(hwnd, text);
        s->selStart = s->selEnd = 0;
        NotifyChanged(hwnd);
        return TRUE;
    }
    case WM_CHAR: OnChar(hwnd, *s, static_cast<WCHAR>(wParam)); return 0;
    // Zero asks for the largest limit, not for an edit that takes nothing. Text already longer
    // than a new limit is kept.
    case EM_LIMITTEXT: s->limit = wParam ? static_cast<std::size_t>(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETSEL: {
        auto size = w->text.size();
        auto start = static_cast<INT_PTR>(wParam);
        auto end = static_cast<INT_PTR>(lParam);
        // A start of -1 drops the selection and leaves the caret at its old end.
        if (start == -1) {
            s->selStart = s->selEnd = std::min(s->selEnd, size);
            return 0;
        }
        // A negative position means the end of the text: in a text of 5, the pair 0 and -1 selects
        // 0 to 5.
        auto clamp = [size](INT_PTR v) {
            return v < 0 ? size : std::min<std::size_t>(static_cast<std::size_t>(v), size);
        };
        s->selStart = clamp(start);
        s->selEnd = clamp(end);
        // Keeps selStart the lower end: 4 and 2 become 2 and 4.
        if (s->selStart > s->selEnd)
            std::swap(s->selStart, s->selEnd);
        return 0;
    }
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selStart);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selEnd);
        // The result holds just the low 16 bits of each end; the DWORDs written above carry larger
        // positions.
        return MAKELONG(static_cast<WORD>(s->selStart), static_cast<WORD>(s->selEnd));
    case EM_REPLACESEL: ReplaceSelection(hwnd, *s, TextFrom(reinterpret_cast<LPCWSTR>(lParam))); return 0;
    case EM_SETREADONLY:
        w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~static_cast<DWORD>(ES_READONLY));
        return TRUE;
    case WM_SETFOCUS: NotifyParentCommand(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParentCommand(hwnd, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS;
    case EM_SCROLLCARET: return TRUE;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace zq::ui::detail
