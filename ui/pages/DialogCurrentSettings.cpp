/*
 * Docks a popup beside the property sheet it belongs to and keeps, per user, whether it opens with
 * that sheet. Window position changes and the kPlaceBesideSheet user message both end in
 * PlaceBesideSheet, which measures the popup, the sheet and the desktop and leaves the choice of
 * side to PlaceBesideSheetRect. The chosen side is held in side_ and fed into the next placement.
 * The hooks that OnInitDialog installs stay until OnDestroy removes them.
 */
#include "ui/pages/DialogCurrentSettings.h"

#include "platform/SystemInfo.h"
#include "services/ZQRegCtrl.h"
#include "ui/dialogs/MessageNotShowFlags.h"
#include "ui/framework/ThemeAPIWrapper.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/CurrentSettingsHooks.h"

namespace UIProc {
namespace {

// wParam of the user message that makes OnUser refresh the controls.
constexpr WPARAM kRefreshControls = 2;
constexpr LONG kThemedFrameMargin = 5;
constexpr DWORD kFirstPaddedVersion = 6;

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

// The top-level window the popup belongs to: the property sheet above the
// page it was created on.
HWND SheetOf(HWND popup)
{
    HWND up = GetParent(popup);
    // GetParent gives the parent of a child window but the owner of a top-level one, so the walk
    // stops at the first window without WS_CHILD, or at null.
    while (up && (GetWindowLongPtrW(up, GWL_STYLE) & WS_CHILD))
        up = GetParent(up);
    return up;
}

bool QueryShownAtFirst(const std::u16string& key, DWORD* value)
{
    CZQRegCtrl reg;
    return reg.Open(HKEY_CURRENT_USER, reinterpret_cast<const WCHAR*>(key.c_str()), 0, KEY_READ, false) &&
           reg.QueryDWORD(kShownAtFirstValue, value);
}

} // namespace

// An empty key is refused before the registry is opened.
bool WriteShownAtFirst(const std::u16string& key, DWORD value)
{
    CZQRegCtrl reg;
    DWORD disposition = 0;
    return !key.empty() && reg.Create(HKEY_CURRENT_USER, reinterpret_cast<const WCHAR*>(key.c_str()), &disposition) &&
           reg.SetDWORD(kShownAtFirstValue, value);
}

// The value is read back after it is written, so a write that fails gives 0 even when the flag
// word asks for 1.
int ReadShownAtFirst(const std::u16string& key, DWORD uiFlags)
{
    if (key.empty())
        return 0;
    DWORD value = 0;
    if (!QueryShownAtFirst(key, &value)) {
        WriteShownAtFirst(key, (uiFlags & kOpensWithSheetFlag) ? 1 : 0);
        if (!QueryShownAtFirst(key, &value))
            return 0;
    }
    return value == 1 ? 1 : 0;
}

// Takes the side that has room, keeps sideLeft when both have it and goes left when neither has.
// With a 300 wide popup, margin 5 and a sheet from 400 to 900 on a 0 to 1920 desktop, need is 310
// and both sides fit; x is then 90 on the left or 910 on the right, 10 away from the sheet either
// way. The popup keeps its width and takes the sheet's top and height.
RECT PlaceBesideSheetRect(const RECT& popup, const RECT& sheet, const RECT& desktop, LONG margin, int& sideLeft)
{
    const LONG need = Width(popup) + 2 * margin;
    const bool roomLeft = sheet.left - desktop.left - margin >= need;
    const bool roomRight = desktop.right - sheet.right - margin >= need;
    if (!roomLeft)
        sideLeft = roomRight ? 0 : 1;
    else if (!roomRight)
        sideLeft = 1;
    const LONG x = sideLeft ? sheet.left - need : sheet.right + 2 * margin;
    return RECT{x, sheet.top, x + Width(popup), sheet.top + Height(sheet)};
}

LRESULT CDialogCurrentSettings::DefaultMessage(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_ACTIVATE: UpdateWindow(window); break;
    case WM_WINDOWPOSCHANGED: PlaceBesideSheet(); break;
    // lParam points to the drag rectangle; overwriting it with the window's present rectangle
    // cancels each step of the drag.
    case WM_MOVING:
        // The popup stays where it is docked.
        if (lParam)
            GetWindowRect(window, reinterpret_cast<RECT*>(lParam));
        break;
    default: break;
    }
    return 0;
}

int CDialogCurrentSettings::OnInitDialog()
{
    CUIProcManagerCommon* manager = UIManager();
    InstallCurrentSettingsHooks(GetHwnd(), escapeCommand_, manager ? manager->GetModuleInstance() : nullptr);
    return 1;
}

int CDialogCurrentSettings::OnDestroy()
{
    RemoveCurrentSettingsHooks();
    return 1;
}

int CDialogCurrentSettings::OnUser(WPARAM wParam, LPARAM)
{
    if (wParam == kPlaceBesideSheet)
        PlaceBesideSheet();
    else if (wParam == kRefreshControls)
        RefreshControls(nullptr);
    return 1;
}

// Asking can write: ReadShownAtFirst creates a missing value. Without a logical printer the flags
// are 0, so the default is not shown.
int CDialogCurrentSettings::IsShownAtFirst()
{
    IUIDataManager* data = DataManager();
    if (!data)
        return 0;
    // The default comes from the printer's UI flag word, the word that also
    // says whether the model's presets have icons.
    DataMgr::ILogPrinterSummary* log = data->GetLogPrinter();
    return ReadShownAtFirst(MessageNotShowKey(PrinterDriverName(data)), log ? log->GetUIFlags() : 0);
}

void CDialogCurrentSettings::SetShownAtFirst(DWORD value)
{
    if (IUIDataManager* data = DataManager())
        WriteShownAtFirst(MessageNotShowKey(PrinterDriverName(data)), value);
}

// The extra room is asked for only on a padded-frame Windows version with the padding metric at 0
// and a theme active; otherwise the margin is 0 and the popup touches the sheet.
LONG CDialogCurrentSettings::FrameMargin()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    const bool padded = GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
                        version.dwMajorVersion >= kFirstPaddedVersion;
    CUIProcManagerCommon* manager = UIManager();
    CThemeAPIWrapper* theme = manager ? manager->GetThemeWrapper() : nullptr;
    if (padded && GetSystemMetrics(SM_CXPADDEDBORDER) == 0 && theme && theme->IsThemeActive())
        return kThemedFrameMargin;
    return 0;
}

// The foreground window picks the monitor. A secondary monitor gives its work area, while the
// primary one gives the whole desktop window rectangle.
RECT CDialogCurrentSettings::Desktop()
{
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    HWND foreground = GetForegroundWindow();
    if (!foreground)
        return desktop;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(foreground, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY))
        return info.rcWork;
    return desktop;
}

void CDialogCurrentSettings::PlaceBesideSheet()
{
    HWND popup = GetHwnd();
    HWND sheet = popup ? SheetOf(popup) : nullptr;
    RECT current{}, sheetRect{};
    if (!sheet || !GetWindowRect(popup, &current) || !GetWindowRect(sheet, &sheetRect))
        return;
    const RECT placed = PlaceBesideSheetRect(current, sheetRect, Desktop(), FrameMargin(), side_);
    // This return ends a loop: MoveWindow raises WM_WINDOWPOSCHANGED, which DefaultMessage answers
    // by coming back here. The width is not compared because placing never changes it.
    if (placed.left == current.left && placed.top == current.top && Height(placed) == Height(current))
        return;
    MoveWindow(popup, placed.left, placed.top, Width(placed), Height(placed), TRUE);
}

} // namespace UIProc
