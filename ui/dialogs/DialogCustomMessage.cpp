/*
 * Shows one message in a dialog that is rearranged to fit it. The constructor fetches the ids of
 * the controls and label strings, and OnInitDialog does the rest in a fixed order: it records the
 * template's rectangles, loads the icon, measures the text, works out the offsets in layout_, then
 * moves the dialog, places the controls and labels the buttons. The later steps read what the
 * earlier ones left in rects_, window_ and layout_, so they cannot be swapped. The answer methods
 * translate the message's button type into the standard dialog results.
 */
#include "ui/dialogs/DialogCustomMessage.h"

#include <algorithm>
#include <span>

#include "datamgr/MessageDescription.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "ui/dialogs/MessageNotShowFlags.h"
#include "ui/framework/MessageDlg.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// The control types of the two buttons that hide themselves.
constexpr DWORD kOkButtonType = 364;
constexpr DWORD kCancelButtonType = 365;

// Label string ids of the two buttons per button type, as offsets into the
// label part of the id record; -1 for no label.
struct SButtonLabels {
    int first;
    int second;
};

// clang-format off
constexpr SButtonLabels kButtonLabels[] = {
    {0, -1}, // OK
    {0, 1},  // OK, Cancel
    {2, -1}, // Close
    {2, 3},  // Close, Cancel
    {4, 1},  // second OK label, Cancel
    {6, 7},  // Yes, No
    {5, 1},  // third OK label, Cancel
};
// clang-format on

struct SSystemIcon {
    LONG id;
    LPCWSTR name;
};

const SSystemIcon kSystemIcons[] = {
    {MessageIcon::Warning, IDI_WARNING},
    {MessageIcon::Information, IDI_INFORMATION},
    {MessageIcon::Question, IDI_QUESTION},
    {MessageIcon::Error, IDI_ERROR},
};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT Moved(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// GetIconInfo hands out copies of both bitmaps, which have to be deleted here or they leak. A
// monochrome icon has no colour bitmap and measures 0 x 0.
SIZE ColourBitmapSize(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return {0, 0};
    BITMAP bitmap{};
    SIZE size{0, 0};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap))
        size = {bitmap.bmWidth, bitmap.bmHeight};
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}

} // namespace

CDialogCustomMessage::CDialogCustomMessage(WORD dialogId, CMessageDlg* message, CUIDataPackageCommon* package)
    : CDialogCommon(dialogId, package), message_(message)
{
    if (CUIProcManagerCommon* manager = UIManager())
        manager->GetCustomMessageDialogIds(std::span<DWORD>(ids_));
}

CDialogCustomMessage::~CDialogCustomMessage()
{
    // System icons from LoadIconW are shared and must not be destroyed; only an icon taken from
    // the UI resources is released here.
    if (icon_ && !sharedIcon_)
        DestroyIcon(icon_);
}

const DataMgr::MessageDescription* CDialogCustomMessage::GetInfo() const
{
    return message_ ? message_->GetInfo() : nullptr;
}

int CDialogCustomMessage::FirstButtonAnswer() const
{
    const DataMgr::MessageDescription* info = GetInfo();
    return info && info->buttonType == kYesNoButtons ? IDYES : IDOK;
}

int CDialogCustomMessage::SecondButtonAnswer() const
{
    const DataMgr::MessageDescription* info = GetInfo();
    return info && info->buttonType == kYesNoButtons ? IDNO : IDCANCEL;
}

int CDialogCustomMessage::IsMessageEnabled()
{
    const DataMgr::MessageDescription* info = GetInfo();
    if (!info || !DataManager())
        return 0;
    return IsMessageShown(PrinterDriverName(DataManager()), info->messageId);
}

int CDialogCustomMessage::SetMessageNotShowFlag(DWORD value)
{
    const DataMgr::MessageDescription* info = GetInfo();
    if (!info || !DataManager())
        return 0;
    // A key that cannot be made leaves the choice unwritten, silently.
    WriteMessageNotShowFlag(PrinterDriverName(DataManager()), info->messageId, value);
    return 1;
}

HWND CDialogCustomMessage::Item(std::size_t field) const
{
    return GetDlgItem(GetHwnd(), static_cast<int>(ids_[field]));
}

// Gives the control's rectangle in the dialog's client coordinates, as MoveWindow expects for a
// child. A missing control gives an empty rectangle, so its width and height count as 0.
RECT CDialogCustomMessage::ClientRectOf(std::size_t field) const
{
    RECT r{};
    HWND item = Item(field);
    if (!item || !GetWindowRect(item, &r))
        return RECT{};
    MapWindowPoints(nullptr, GetHwnd(), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

void CDialogCustomMessage::MoveItem(std::size_t field, const RECT& rect) const
{
    if (HWND item = Item(field))
        MoveWindow(item, rect.left, rect.top, Width(rect), Height(rect), TRUE);
}

int CDialogCustomMessage::OnInitDialog()
{
    CComCtrl* first = FindControl(ids_[CustomMessageId::FirstButton]);
    CComCtrl* second = FindControl(ids_[CustomMessageId::SecondButton]);
    controlsHideThemselves_ = first && second && first->IsTargetType(kOkButtonType) &&
                              second->IsTargetType(kCancelButtonType);

    RECT window{};
    GetWindowRect(GetHwnd(), &window);
    window_ = {Width(window), Height(window)};
    // The loop relies on Text to Icon being the indexes 0 to 4, matching the five entries of
    // rects_. The rectangles have to be read before anything moves, since the layout starts from
    // the template's positions.
    for (std::size_t field = CustomMessageId::Text; field <= CustomMessageId::Icon; ++field)
        rects_[field] = ClientRectOf(field);
    const DataMgr::MessageDescription* info = GetInfo();
    // Without a message the template stays as it is; the steps below dereference GetInfo() and
    // depend on this test.
    if (!info)
        return 1;

    const SIZE icon = LoadIcon();
    const bool checkShown = info->secondFlag == 1;
    WorkOutLayout(icon, MeasureText(), checkShown);
    PlaceDialog();
    PlaceControls(icon, checkShown);
    LabelButtons();
    SetWindowTextW(GetHwnd(), info->title.c_str());
    SetDlgItemTextW(GetHwnd(), static_cast<int>(ids_[CustomMessageId::Text]), info->text.c_str());
    return 1;
}

// Icon ids -1 to -4 select system icons, sized by the system metrics; other ids are looked up by
// their low 16 bits in the UI resources and measured from the bitmap. A size of 0 x 0 makes the
// layout treat the icon as absent.
SIZE CDialogCustomMessage::LoadIcon()
{
    const auto iconId = static_cast<LONG>(GetInfo()->iconId);
    for (const SSystemIcon& system : kSystemIcons) {
        if (system.id != iconId)
            continue;
        icon_ = LoadIconW(nullptr, system.name);
        sharedIcon_ = true;
        if (icon_)
            SendMessageW(Item(CustomMessageId::Icon), STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
        return icon_ ? SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)} : SIZE{0, 0};
    }
    IUIResource* resources = DataManager() ? DataManager()->GetUIResource() : nullptr;
    if (resources)
        icon_ = static_cast<HICON>(resources->GetImage(static_cast<UINT>(iconId) & 0xFFFF, IMAGE_ICON, 0, 0, 0));
    if (icon_)
        SendMessageW(Item(CustomMessageId::Icon), STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
    return ColourBitmapSize(icon_);
}

// Without DT_WORDBREAK the text breaks only at its own line breaks, so a long line widens the
// dialog instead of wrapping. When nothing can be measured, the control's own size is returned and
// the text causes no growth.
SIZE CDialogCustomMessage::MeasureText() const
{
    const std::u16string& text = GetInfo()->text;
    HWND item = Item(CustomMessageId::Text);
    if (text.empty() || !item)
        return {Width(rects_[CustomMessageId::Text]), Height(rects_[CustomMessageId::Text])};
    HDC dc = GetDC(item);
    if (!dc)
        return {Width(rects_[CustomMessageId::Text]), Height(rects_[CustomMessageId::Text])};
    // The control's font is selected first because the DC would otherwise measure with its default
    // font; the old one goes back before the DC is released.
    auto font = reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_NOPREFIX);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(item, dc);
    return {Width(needed), Height(needed)};
}

void CDialogCustomMessage::WorkOutLayout(SIZE icon, SIZE text, bool checkShown)
{
    const RECT& textRect = rects_[CustomMessageId::Text];
    const RECT& iconRect = rects_[CustomMessageId::Icon];
    const RECT& check = rects_[CustomMessageId::CheckBox];
    const LONG textHeight = text.cy;
    // A text lower than the icon is centred beside it: icon 48 and text 16 give an offset of 16,
    // and 48 then counts as the text's height.
    if (icon.cy > text.cy) {
        layout_.textOffset = (icon.cy - text.cy) / 2;
        text.cy = icon.cy;
    }
    // With no icon this is negative: an icon control 32 wide gives -32, which moves the text left
    // into its place and takes 32 off the dialog's width.
    if (Width(iconRect) < icon.cx || icon.cx == 0)
        layout_.iconExtraWidth = icon.cx - Width(iconRect);
    // Measures how far the icon reaches below the check box's top, plus the box's height if shown.
    // An icon at 10 and 48 high with a box at 40 and 12 high gives 10 + 48 - 40 + 12 = 30, which
    // then replaces growY for the dialog's height and the shift of the lower controls.
    if (icon.cy > Height(iconRect) && icon.cy > textHeight) {
        const int height = iconRect.top + icon.cy - check.top + (checkShown ? Height(check) : 0);
        layout_.iconHeight = std::max(height, 0);
    }
    // A text shorter than its control keeps the template's size: a dialog
    // narrower than its template would push its two buttons over each other.
    layout_.growX = std::max(0, static_cast<int>(text.cx) - Width(textRect));
    layout_.growY = std::max(0, static_cast<int>(text.cy) - Height(textRect));
    // Without the check box the buttons move up into its place: a box at 60 and a button at 80
    // give 20, also taken off the dialog's height.
    if (!checkShown)
        layout_.checkGap = rects_[CustomMessageId::FirstButton].top - check.top;
}

void CDialogCustomMessage::PlaceDialog()
{
    const int width = window_.cx + layout_.growX + layout_.iconExtraWidth;
    const int height = window_.cy + (layout_.iconHeight ? layout_.iconHeight : layout_.growY) - layout_.checkGap;
    RECT area{};
    HMONITOR monitor = MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // On the primary monitor the dialog is centred in the whole desktop window; only another
    // monitor, whose work area does not start at 0,0, supplies its own work area.
    const bool onOtherMonitor = monitor && GetMonitorInfoW(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY) &&
                                (info.rcWork.left != 0 || info.rcWork.top != 0);
    if (onOtherMonitor)
        area = info.rcWork;
    else
        GetWindowRect(GetDesktopWindow(), &area);
    const int left = area.left + (Width(area) - width) / 2;
    const int top = area.top + (Height(area) - height) / 2;
    MoveWindow(GetHwnd(), left, top, width, height, TRUE);
}

void CDialogCustomMessage::PlaceControls(SIZE icon, bool checkShown)
{
    const RECT& iconRect = rects_[CustomMessageId::Icon];
    MoveItem(CustomMessageId::Icon, RECT{iconRect.left, iconRect.top, iconRect.left + icon.cx, iconRect.top + icon.cy});
    RECT text = Moved(rects_[CustomMessageId::Text], layout_.iconExtraWidth, layout_.textOffset);
    text.right += layout_.growX;
    text.bottom += layout_.growY;
    MoveItem(CustomMessageId::Text, text);

    const int down = layout_.iconHeight ? layout_.iconHeight : layout_.growY;
    if (checkShown)
        MoveItem(CustomMessageId::CheckBox, Moved(rects_[CustomMessageId::CheckBox], 0, down));
    else if (!controlsHideThemselves_)
        ShowWindow(Item(CustomMessageId::CheckBox), SW_HIDE);

    // The client area is read after PlaceDialog has resized the window. A fifth of the free width
    // goes between the buttons: 300 wide with two buttons of 75 gives a gap of 30, the first at 60
    // and the second at 165, leaving 60 on the right.
    RECT client{};
    GetClientRect(GetHwnd(), &client);
    const RECT& first = rects_[CustomMessageId::FirstButton];
    const RECT& second = rects_[CustomMessageId::SecondButton];
    const int both = Width(first) + Width(second);
    const int gap = (Width(client) - both) / 5;
    const int firstLeft = (Width(client) - both - gap) / 2;
    const int buttonTop = first.top + down - layout_.checkGap;
    MoveItem(CustomMessageId::FirstButton,
             RECT{firstLeft, buttonTop, firstLeft + Width(first), buttonTop + Height(first)});
    const int secondLeft = firstLeft + Width(first) + gap;
    const int secondTop = second.top + down - layout_.checkGap;
    MoveItem(CustomMessageId::SecondButton,
             RECT{secondLeft, secondTop, secondLeft + Width(second), secondTop + Height(second)});
}

void CDialogCustomMessage::LabelButtons()
{
    const DWORD type = GetInfo()->buttonType;
    if (type >= std::size(kButtonLabels))
        return;
    const SButtonLabels& labels = kButtonLabels[type];
    IUIResource* resources = DataManager() ? DataManager()->GetUIResource() : nullptr;
    auto label = [&](std::size_t field, int offset) {
        std::u16string text;
        if (resources && resources->LoadString(ids_[CustomMessageId::FirstLabel + offset], text))
            SetWindowTextW(Item(field), text.c_str());
    };
    label(CustomMessageId::FirstButton, labels.first);
    if (labels.second >= 0) {
        label(CustomMessageId::SecondButton, labels.second);
        return;
    }
    if (!controlsHideThemselves_)
        ShowWindow(Item(CustomMessageId::SecondButton), SW_HIDE);
    RECT client{};
    GetClientRect(GetHwnd(), &client);
    // The single button is centred from its present place, not from rects_, because PlaceControls
    // has already moved it: in a client area 300 wide, a button of 75 goes from 60 to 112.
    RECT first = ClientRectOf(CustomMessageId::FirstButton);
    const int left = (Width(client) - Width(first)) / 2;
    MoveItem(CustomMessageId::FirstButton, Moved(first, left - first.left, 0));
}

} // namespace UIProc
