/*
 * Shows a longer help text in a hidden dialog window that is sized, placed and painted here. The
 * constructor creates that popup, and PopupProc keeps a state record in its user data that leads
 * messages back to the object. Show copies the text, has Layout work out the size and text
 * rectangle, asks Placement for a position and forces a paint; Paint then draws from the stored
 * text, rectangle and flags. Moving the mouse over the popup hides it, which lets the next Show
 * take effect.
 */
#include "ui/framework/MouseOverHelp.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"

namespace UIProc {
namespace {

constexpr UINT kInitialTextFlags = DT_SINGLELINE;
constexpr std::size_t kCopyChars = 260;
constexpr std::size_t kShownChars = 255;
constexpr int kFaceChars = 32;
constexpr int kSizeChars = 32;
constexpr int kPointsPerInch = 72;
constexpr LONG kFontWeight = 400;
// Room around the text and the bitmap.
constexpr int kHorizontalRoom = 20;
constexpr int kVerticalRoom = 15;
constexpr int kBitmapGap = 10;
constexpr int kSingleLineBitmapRoom = 5;
constexpr int kWordBreakBitmapRoom = 10;

SIZE Measure(HDC dc, const std::u16string& text, UINT flags)
{
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_NOPREFIX | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The bitmap is loaded only for its dimensions; a missing one counts as 0 by 0, so Layout reserves
// no width for it.
SIZE BitmapSize(HMODULE module)
{
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(kHoverPopupBitmap));
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info)) {
        if (bitmap)
            DeleteObject(bitmap);
        return SIZE{0, 0};
    }
    DeleteObject(bitmap);
    return SIZE{info.bmWidth, info.bmHeight};
}

} // namespace

// What the popup procedure keeps in the window's user data.
struct CMouseOverHelp::PopupState {
    CMouseOverHelp* owner;
    HWND window;
    HBRUSH background;
};

CMouseOverHelp::CMouseOverHelp(HINSTANCE instance, HMODULE stringModule, HWND owner)
    : CTooltipHelp(instance, stringModule, owner), textFlags_(kInitialTextFlags)
{
    text_ = std::make_unique<WCHAR[]>(kTooltipTextChars);
    enabled_ = 1;
    // WM_INITDIALOG reaches PopupProc before this call returns, so the object travels in lParam
    // and popup_ is not set yet at that time.
    popup_ = CreateDialogParamW(stringModule, MAKEINTRESOURCEW(kHoverPopupTemplate), owner, PopupProc,
                                reinterpret_cast<LPARAM>(this));
    if (popup_)
        ShowWindow(popup_, SW_HIDE);
}

CMouseOverHelp::~CMouseOverHelp()
{
    text_.reset();
    if (popup_ && IsWindow(popup_))
        DestroyWindow(popup_);
}

void CMouseOverHelp::HideTooltip()
{
    HWND tooltip = GetTooltipWindow();
    if (tooltip && IsWindow(tooltip))
        SetWindowPos(tooltip, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void CMouseOverHelp::Hide()
{
    if (visible_ && popup_)
        ShowWindow(popup_, SW_HIDE);
    visible_ = 0;
}

HFONT CMouseOverHelp::CreatePopupFont(HDC dc)
{
    WCHAR size[kSizeChars] = {};
    WCHAR face[kFaceChars] = {};
    LoadStringW(GetStringModule(), kHoverFontSizeString, size, kSizeChars);
    LoadStringW(GetStringModule(), kHoverFontFaceString, face, kFaceChars);
    const long points = std::strtol(zq::WideToUtf8(size).c_str(), nullptr, 10);
    LOGFONTW current{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(current), &current);
    // A negative height asks for the character height without internal leading; 9 points at 96 dpi
    // give 9 * 96 / 72 = 12, passed as -12. The caller owns the font and must delete it.
    const int height = -static_cast<int>(points * GetDeviceCaps(dc, LOGPIXELSY) / kPointsPerInch);
    return CreateFontW(height, 0, 0, 0, kFontWeight, 0, 0, 0, current.lfCharSet, 0, 0, 0, 0, face);
}

bool CMouseOverHelp::Layout(SIZE* size)
{
    const std::u16string text = text_ ? text_.get() : u"";
    if (text.empty() || text.size() > kShownChars || !popup_)
        return false;
    HDC dc = GetDC(popup_);
    HFONT font = CreatePopupFont(dc);
    HGDIOBJ old = SelectObject(dc, font);
    const bool lines = text.find(u'\n') != std::u16string::npos;
    textFlags_ = lines ? DT_WORDBREAK : DT_SINGLELINE;
    LONG width = 0;
    // Each line is measured alone to find the widest. For "ab\ncdef" the pieces run from 0 to 2
    // and from 3 to 7, and start then becomes 8, past the size of 7, which ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        width = std::max(width, Measure(dc, text.substr(start, end - start), DT_SINGLELINE).cx);
        start = end + 1;
    }
    // With the width fixed, this second measurement is used for the height alone.
    RECT measured{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, textFlags_ | DT_NOPREFIX | DT_CALCRECT);
    const LONG textHeight = measured.bottom - measured.top;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(popup_, dc);
    const SIZE bitmap = BitmapSize(GetStringModule());
    // With a text of 100 by 16, no line break and a 32 by 32 bitmap, the popup is 100 + 32 + 20 =
    // 152 wide and max(16 + 15, 32 + 5) = 37 high; the text runs from x 42 to 142, leaving 10 at
    // the right.
    size->cx = width + bitmap.cx + kHorizontalRoom;
    size->cy = std::max<LONG>(textHeight + kVerticalRoom,
                              bitmap.cy + (lines ? kWordBreakBitmapRoom : kSingleLineBitmapRoom));
    textRect_.left = bitmap.cx + kBitmapGap;
    textRect_.top = lines ? (size->cy - textHeight) / 2 : (size->cy - metrics.tmHeight) / 2;
    textRect_.right = textRect_.left + width;
    textRect_.bottom = textRect_.top + textHeight;
    return true;
}

// Beside the control (or the cursor), to its left when it would pass the
// right-hand limit of the screen; always at the cursor's height.
POINT CMouseOverHelp::Placement(const SIZE& size, HWND control, BOOL atCursor)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT anchor{cursor.x, cursor.y, cursor.x, cursor.y};
    if (!atCursor)
        GetWindowRect(control, &anchor);
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    LONG limit = desktop.right;
    MONITORINFO info{sizeof(MONITORINFO)};
    HMONITOR monitor = MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTONEAREST);
    // On a second monitor the limit comes from its work area; one with a negative left edge is
    // taken to end at 0, where the primary monitor begins.
    if (monitor && GetMonitorInfoW(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY) &&
        !(info.rcWork.left == 0 && info.rcWork.top == 0))
        limit = info.rcWork.left < 0 ? 0 : info.rcWork.right;
    // With an anchor from 1800 to 1850, a width of 152 and a limit of 1920, the right side would
    // reach 2002, so the popup starts at 1800 - 152 = 1648.
    const LONG x = anchor.right + size.cx <= limit ? anchor.right : anchor.left - size.cx;
    return POINT{static_cast<short>(x), static_cast<short>(cursor.y)};
}

void CMouseOverHelp::Show(const std::u16string& text, HWND control, BOOL atCursor)
{
    if (!visible_ && popup_) {
        visible_ = 1;
        controlId_ = static_cast<DWORD>(GetDlgCtrlID(control));
        if (!text_)
            text_ = std::make_unique<WCHAR[]>(kTooltipTextChars);
        const std::u16string copy = text.substr(0, kCopyChars - 1);
        // Emptied first, so that a copy of more than 255 characters leaves no old text behind and
        // Layout refuses to show anything.
        text_[0] = u'\0';
        if (copy.size() <= kShownChars)
            zq::WideCopyBounded(text_.get(), kTooltipTextChars, copy);
        SIZE size{};
        if (Layout(&size)) {
            const POINT at = Placement(size, control, atCursor);
            SetWindowPos(popup_, atCursor ? HWND_TOPMOST : HWND_TOP, at.x, at.y, static_cast<short>(size.cx),
                         static_cast<short>(size.cy), SWP_NOACTIVATE | SWP_SHOWWINDOW);
            InvalidateRect(popup_, nullptr, TRUE);
            UpdateWindow(popup_);
        }
    }
    HideTooltip();
}

void CMouseOverHelp::Paint(HWND window)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap is made from the window's context, because a new memory context holds a
    // monochrome bitmap and would yield another of that kind.
    HBITMAP surface = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldSurface = SelectObject(memory, surface);
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(memory, &client, background);
    DeleteObject(background);
    SetTextColor(memory, GetSysColor(COLOR_INFOTEXT));
    SetBkMode(memory, TRANSPARENT);
    HFONT font = CreatePopupFont(memory);
    HGDIOBJ oldFont = SelectObject(memory, font);
    RECT textRect = textRect_;
    const std::u16string text = text_ ? std::u16string(text_.get()).substr(0, kShownChars) : std::u16string();
    DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &textRect, textFlags_);
    SelectObject(memory, oldFont);
    DeleteObject(font);
    // The outermost pixel on each side is left out, so what the window already has there stays.
    BitBlt(dc, 1, 1, client.right - 2, client.bottom - 2, memory, 1, 1, SRCCOPY);
    SelectObject(memory, oldSurface);
    DeleteObject(surface);
    DeleteDC(memory);
    EndPaint(window, &paint);
}

INT_PTR CMouseOverHelp::PopupProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* state = new (std::nothrow)
            PopupState{reinterpret_cast<CMouseOverHelp*>(lParam), window, CreateSolidBrush(GetSysColor(COLOR_INFOBK))};
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return TRUE;
    }
    auto* state = reinterpret_cast<PopupState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_INITDIALOG or after WM_DESTROY find no record and get the
    // default handling.
    if (!state)
        return FALSE;
    switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<INT_PTR>(state->background);
    case WM_PAINT: state->owner->Paint(window); return TRUE;
    case WM_MOUSEMOVE: state->owner->Hide(); return TRUE;
    case WM_DESTROY:
        DeleteObject(state->background);
        // Cleared before the delete because further messages such as WM_NCDESTROY still come in.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete state;
        return TRUE;
    default: return FALSE;
    }
}

} // namespace UIProc
