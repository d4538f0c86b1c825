/*
 * Connects a button to the dialog it opens and, where requested, takes over its window to track
 * hovering. OnInit reads the dialog id and buddy window from the node, and the click, state, show
 * and enable methods work from these. For self-drawing, SavePreviousProc must run before
 * SubclassForDrawing; from then on messages reach the object through the window's user data and
 * continue to the saved procedure. The destructor undoes this.
 */
#include "ui/framework/controls/Button.h"

#include "platform/SystemInfo.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/ControlImages.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {

namespace {

constexpr DWORD kVersion5 = 5;

} // namespace

CButton::CButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CComCtrl(dialog, node, package)
{
}

CButton::~CButton()
{
    // The wrapper is set only by SubclassForDrawing, so without it there is neither a theme to
    // close nor a procedure to put back.
    if (!themeWrapper_)
        return;
    if (theme_)
        themeWrapper_->CloseThemeData(theme_);
    // The window may already be destroyed when the object goes. If it lives on, its old procedure
    // returns before the object pointer is cleared.
    if (previousProc_ && IsWindow(GetHwnd())) {
        SetWindowLongPtrW(GetHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        SetWindowLongPtrW(GetHwnd(), GWLP_USERDATA, 0);
    }
}

bool CButton::IsWindowsVersion5()
{
    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the structure's size is filled in first.
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           version.dwMajorVersion == kVersion5;
}

// Calling this after SubclassForDrawing would save the subclass procedure itself, which would then
// call itself without end.
void CButton::SavePreviousProc()
{
    if (GetHwnd())
        previousProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(GetHwnd(), GWLP_WNDPROC));
}

void CButton::SubclassForDrawing()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    HWND window = GetHwnd();
    if (!manager || !window)
        return;
    themeWrapper_ = manager->GetThemeWrapper();
    if (!themeWrapper_)
        return;
    theme_ = themeWrapper_->OpenThemeData(window);
    hoverState_ = HoverState::Normal;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // The button type is a number within the mask, not a set of separate bits, so the old type is
    // cleared before owner-draw is set.
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    // Stored before the procedure is swapped, because ButtonSubclassProc finds its object here.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CButton::ButtonSubclassProc));
}

bool CButton::ThemeActive() { return themeWrapper_ && themeWrapper_->IsThemeActive(); }

void CButton::Redraw() { InvalidateRect(GetHwnd(), nullptr, TRUE); }

// The hover state follows the mouse and the enabled state while a theme
// draws the face; the previous procedure hears every message afterwards.
LRESULT CButton::OnSubclassMessage(UINT message, WPARAM wParam)
{
    if (!ThemeActive())
        return 0;
    switch (message) {
    case WM_ENABLE:
        hoverState_ = wParam ? HoverState::Normal : HoverState::Disabled;
        Redraw();
        break;
    case WM_MOUSEMOVE:
        // Leave tracking ends once WM_MOUSELEAVE is delivered, so it is requested on each change
        // from Normal to Hot. A disabled button never turns hot, and further moves while hot cause
        // no redraw.
        if (hoverState_ == HoverState::Normal) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHwnd(), 0};
            if (TrackMouseEvent(&track)) {
                hoverState_ = HoverState::Hot;
                Redraw();
            }
        }
        break;
    case WM_MOUSELEAVE:
        if (hoverState_ == HoverState::Hot) {
            hoverState_ = HoverState::Normal;
            Redraw();
        }
        break;
    case WM_THEMECHANGED:
        if (theme_)
            themeWrapper_->CloseThemeData(theme_);
        theme_ = themeWrapper_->OpenThemeData(GetHwnd());
        Redraw();
        break;
    default: break;
    }
    return 0;
}

LRESULT CButton::ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* button = reinterpret_cast<CButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!button || !button->previousProc_)
        return DefWindowProcW(window, message, wParam, lParam);
    // The result is dropped on purpose of order: the state is updated first, then the previous
    // procedure supplies the answer.
    button->OnSubclassMessage(message, wParam);
    return CallWindowProcW(button->previousProc_, window, message, wParam, lParam);
}

int CButton::DrawItem(const DRAWITEMSTRUCT* item, UINT imageId)
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !resources || item->CtlType != ODT_BUTTON ||
        item->CtlID != GetCtrlID())
        return 0;
    auto icon = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, 0, 0, 0));
    if (!icon)
        return 0;
    SIZE size{};
    const bool measured = MeasureIcon(icon, &size);
    RECT client{};
    if (measured && GetClientRect(GetHwnd(), &client)) {
        const double scale = CalcPreviewScale(client, size.cx, size.cy);
        DrawIconEx(item->hDC, item->rcItem.left, item->rcItem.top, icon, static_cast<int>(size.cx * scale),
                   static_cast<int>(size.cy * scale), 0, nullptr, DI_NORMAL);
    }
    // The icon is owned here and is released whether or not it could be measured.
    DestroyIcon(icon);
    return measured ? 1 : 0;
}

int CButton::OnInit()
{
    if (!GetNode() || !GetDialog())
        return 1;
    DWORD buddy = 0;
    if (GetNode()->GetAttribute(UIRes::USTAttr::BuddyCtrlId, &buddy))
        buddy_ = GetDlgItem(GetDialog()->GetHwnd(), static_cast<int>(buddy));
    GetNode()->GetAttribute(UIRes::USTAttr::OpenDid, &openDialogId_);
    return 1;
}

// A dialog that ended with OK (or any end with the refresh flag) may have
// changed settings the page shows.
int CButton::OnClick()
{
    CDialogCommon* dialog = GetDialog();
    if (!dialog || !GetNode())
        return 0;
    // Starts as cancel, so without a UI manager nothing opens and only the refresh flag can cause
    // a refresh.
    int result = IDCANCEL;
    if (GetUIProcManager())
        OpenDialog(&result, GetPackage(), 0);
    if (result == IDOK || (GetFlag() & kButtonRefreshAlways)) {
        dialog->RefreshControls(nullptr);
        IUIDataManager* data = GetDataManager();
        // Tells the property sheet, the page's parent, that the page has changed, which enables
        // its Apply button.
        if (data && data->GetCallerKind() != 0 && dialog->IsPageDialog())
            SendMessageW(GetParent(dialog->GetHwnd()), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog->GetHwnd()), 0);
    }
    return 1;
}

int CButton::AdjustState(int state)
{
    if (state == ControlState::Hidden || !GetUIProcManager() || !GetNode() || openDialogId_ == 0)
        return state;
    // Only the low word of the stored id names the dialog: 0x00010064 asks about 100. Without an
    // available function the button is hidden.
    return GetUIProcManager()->HasAvailableFunction(LOWORD(openDialogId_)) ? state : ControlState::Hidden;
}

int CButton::Show(int command)
{
    int result = CComCtrl::Show(command);
    // ShowWindow returns the earlier visibility, not success, so 0 counts as a failure only if the
    // buddy window no longer exists.
    if (HasOpenedBuddy() && !ShowWindow(buddy_, command) && !IsWindow(buddy_))
        result = 0;
    return result;
}

int CButton::Enable(BOOL enable)
{
    int result = CComCtrl::Enable(enable);
    // EnableWindow likewise reports the earlier state, so the buddy's existence is tested instead.
    if (HasOpenedBuddy() && !IsWindow(buddy_))
        result = 0;
    else if (HasOpenedBuddy())
        EnableWindow(buddy_, enable);
    return result;
}

} // namespace UIProc
