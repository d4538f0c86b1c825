/*
 * Gives a dialog hover texts through one tooltip window, made at construction and destroyed with
 * the object. The constructor enumerates the owner's child windows and adds those with the child
 * style as tools without a fixed text, so the tooltip asks the owner for the text when it is
 * displayed. The owner passes that request to SetTooltipText, which fills one process-wide buffer,
 * so a text handed out holds only until the next request.
 */
#include "ui/framework/TooltipHelp.h"

#include <algorithm>

#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"

namespace UIProc {
namespace {

// The text handed to a tooltip window, shared by every tooltip of the
// process until the next request.
WCHAR gTooltipText[kTooltipTextChars];

int DesktopWidth()
{
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    const int width = GetDeviceCaps(display, HORZRES);
    DeleteDC(display);
    return width;
}

} // namespace

CTooltipHelp::CTooltipHelp(HINSTANCE instance, HMODULE stringModule, HWND owner)
    : stringModule_(stringModule), owner_(owner)
{
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, owner, nullptr, instance, nullptr);
    if (!tooltip_)
        return;
    // RegisterChild chooses between adding and deleting by this field, so it is set before the
    // enumeration starts.
    registering_ = 1;
    RegisterChildren(true);
}

CTooltipHelp::~CTooltipHelp()
{
    // The tooltip is an owned popup and goes with the dialog's window, so the handle may already
    // be dead here.
    if (!tooltip_ || !IsWindow(tooltip_))
        return;
    registering_ = 0;
    RegisterChildren(false);
    DestroyWindow(tooltip_);
}

void CTooltipHelp::RegisterChildren(bool)
{
    if (IsWindow(owner_))
        EnumChildWindows(owner_, RegisterChild, reinterpret_cast<LPARAM>(this));
}

// Every child window is a tool whose text the owner gives when it is shown.
BOOL CTooltipHelp::RegisterChild(HWND child, LPARAM self)
{
    auto* help = reinterpret_cast<CTooltipHelp*>(self);
    // Owned popups (the tooltip itself, nested dialogs) are no children.
    if (!(GetWindowLongW(child, GWL_STYLE) & WS_CHILD))
        return TRUE;
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = help->owner_;
    info.uId = reinterpret_cast<UINT_PTR>(child);
    info.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(help->tooltip_, help->registering_ ? TTM_ADDTOOLW : TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    // A double-click time of 500 ms gives 500 * 20 = 10000 ms on screen.
    const auto autoPop = static_cast<WORD>(GetDoubleClickTime() * kAutoPopDoubleClicks);
    SendMessageW(help->tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELONG(autoPop, 0));
    SendMessageW(help->tooltip_, TTM_SETMAXTIPWIDTH, 0, DesktopWidth());
    return TRUE;
}

void CTooltipHelp::SetTooltipText(ULONG_PTR source, NMTTDISPINFOW* info, DWORD mode)
{
    if (!info || info->hdr.code != TTN_GETDISPINFOW)
        return;
    if (mode == TooltipSource::StringId) {
        info->hinst = stringModule_;
        // Cleared first, so that an id that cannot be loaded gives an empty text and not the
        // previous one.
        std::fill(std::begin(gTooltipText), std::end(gTooltipText), u'\0');
        LoadStringW(stringModule_, static_cast<UINT>(source), gTooltipText, kTooltipTextChars);
        info->lpszText = gTooltipText;
        return;
    }
    info->hinst = nullptr;
    const auto* text = reinterpret_cast<LPCWSTR>(source);
    if (!text) {
        info->szText[0] = u'\0';
        return;
    }
    zq::WideCopyBounded(gTooltipText, kTooltipTextChars, text);
    info->lpszText = gTooltipText;
}

} // namespace UIProc
