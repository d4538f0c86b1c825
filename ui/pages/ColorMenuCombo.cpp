/*
 * Replaces the combo's drop-down list with a popup menu by subclassing the combo's window.
 * LoadValue fills the combo from the function's elements and builds a menu whose command ids are
 * the combo indexes; the same indexes are kept in disabled_. Clicks and typing keys reach
 * HandleMessage, which tracks the menu. The choice returns as a command to the combo, where
 * OnMenuCommand selects the item and notifies the dialog as an ordinary combo would. The object
 * pointer lives in the window's user data for as long as the window procedure is replaced.
 */
#include "ui/pages/ColorMenuCombo.h"

#include <algorithm>

#include "ui/framework/DialogCommon.h"
#include "ui/framework/MouseOverHelp.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

constexpr UINT kDisabledHelpString = 6892;
// Windows sends these flags with a null menu handle in WM_MENUSELECT when a menu closes.
constexpr UINT kMenuClosed = 0xFFFF;

struct KeyRange {
    WPARAM first;
    WPARAM last;
};
// Arrow keys, digits, letters, the numeric pad, F4 and the punctuation keys.
// clang-format off
constexpr KeyRange kMenuKeys[] = {
    {37, 40}, {48, 57}, {65, 90}, {96, 111}, {115, 115}, {186, 192}, {219, 222}, {226, 226},
};
// clang-format on

bool OpensMenu(WPARAM key)
{
    // Both ends belong to the range, so F4 alone is 115 to 115.
    return std::any_of(std::begin(kMenuKeys), std::end(kMenuKeys),
                       [key](const KeyRange& r) { return key >= r.first && key <= r.last; });
}

// Menu texts take an ampersand as a mnemonic mark; the element's own
// ampersands are doubled so that they show.
std::u16string MenuText(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        // "A&B" becomes "A&&B", which the menu shows as "A&B".
        if (c == u'&')
            out += u'&';
    }
    return out;
}

} // namespace

CColorMenuCombo::CColorMenuCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CCombo(dialog, node, package), ctrlId_(GetCtrlID())
{
    HWND window = GetHwnd();
    if (!window)
        return;
    previousUserData_ = GetWindowLongPtrW(window, GWLP_USERDATA);
    // The pointer is stored before the procedure is replaced, because ComboProc looks it up with
    // its very first message.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CColorMenuCombo::ComboProc)));
}

CColorMenuCombo::~CColorMenuCombo()
{
    FreeMenus();
    HWND window = GetHwnd();
    // Undone in the reverse order: the old procedure returns first, so ComboProc never reads user
    // data that is not its own. The window may already be gone, hence the IsWindow test.
    if (window && IsWindow(window) && previousProc_) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        SetWindowLongPtrW(window, GWLP_USERDATA, previousUserData_);
    }
}

void CColorMenuCombo::FreeMenus()
{
    help_.reset();
    if (bar_)
        DestroyMenu(bar_);
    if (popup_)
        DestroyMenu(popup_);
    bar_ = nullptr;
    popup_ = nullptr;
    // The value -1 means that no item is ticked, as is true of a newly built menu.
    checkedItem_ = static_cast<UINT>(-1);
}

bool CColorMenuCombo::IsRightToLeft()
{
    CDialogCommon* dialog = GetDialog();
    return dialog && (GetWindowLongW(dialog->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
}

void CColorMenuCombo::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager)
        return;
    if (manager->IsFlagged800(GetNode()) == 1) {
        ResetContent();
        disabled_.clear();
        return;
    }
    const DWORD fid = GetFid();
    UICore::AccessorList elements;
    manager->GetFunctionElements(fid, &elements, 0, 1);
    std::vector<int> disabled;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Records the position in the element list, which is also the item's combo index and menu
        // command.
        if (!manager->IsElementEnabled(fid, elements[i].id2))
            disabled.push_back(static_cast<int>(i));
    }
    // The list and the menu are rebuilt only when the number of elements or the disabled ones have
    // changed, or when there is no menu yet. Otherwise only the selection is brought up to date.
    if (GetCount() != static_cast<int>(elements.size()) || disabled != disabled_ || !popup_) {
        ResetContent();
        disabled_ = std::move(disabled);
        IUIResource* resources = data->GetUIResource();
        for (const UICore::CNodeDataAccessor& element : elements) {
            std::u16string name;
            if (resources)
                resources->GetElementName(fid, element.id2, name);
            // Inserting at -1 appends without sorting, even in a sorted combo, so the indexes in
            // disabled_ stay right.
            SetItemData(InsertString(-1, name.c_str()), element.id2);
        }
        // This also drops the old help, so the new one must be made after it.
        FreeMenus();
        if (resources)
            help_ = std::make_unique<CMouseOverHelp>(nullptr, resources->GetStringModule(), GetHwnd());
        bar_ = CreateMenu();
        popup_ = CreatePopupMenu();
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), u"");
        FillMenu();
    }
    const DWORD current = CurrentValue();
    for (int i = 0, count = GetCount(); i < count; ++i) {
        // The setting is an element id, so it is compared with the item data and not with the
        // index. Without a match the selection is left alone.
        if (GetItemData(i) == current) {
            SetCurSel(i);
            break;
        }
    }
    MarkCurrent();
}

void CColorMenuCombo::FillMenu()
{
    const UINT type = IsRightToLeft() ? MFT_RIGHTORDER : MF_STRING;
    for (int i = 0, count = GetCount(); i < count; ++i) {
        std::u16string text;
        GetItemText(i, text);
        const bool off = std::find(disabled_.begin(), disabled_.end(), i) != disabled_.end();
        // The command id is the combo index, starting at 0, so OnMenuCommand needs no lookup.
        AppendMenuW(popup_, type | (off ? MF_GRAYED | MF_DISABLED : MF_ENABLED), static_cast<UINT_PTR>(i),
                    MenuText(text).c_str());
    }
}

void CColorMenuCombo::MarkCurrent()
{
    if (!popup_)
        return;
    // The earlier tick is taken off first, since the menu does not limit ticks to one item.
    if (checkedItem_ != static_cast<UINT>(-1))
        CheckMenuItem(popup_, checkedItem_, MF_BYCOMMAND | MF_UNCHECKED);
    const int selected = GetCurSel();
    checkedItem_ = selected < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(selected);
    if (selected >= 0)
        CheckMenuItem(popup_, checkedItem_, MF_BYCOMMAND | MF_CHECKED);
}

void CColorMenuCombo::TrackMenu()
{
    if (!popup_)
        return;
    RECT r{};
    GetWindowRect(GetHwnd(), &r);
    const bool rtl = IsRightToLeft();
    // The menu opens at the combo's lower edge, lined up with its right side in a right-to-left
    // dialog. The combo is its owner and so gets its messages.
    TrackPopupMenu(popup_, rtl ? TPM_RIGHTALIGN : TPM_LEFTALIGN, rtl ? r.right : r.left, r.bottom, 0, GetHwnd(),
                   nullptr);
    // The choice arrives as a posted command: hear it before going on.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    SetFocus(GetHwnd());
}

void CColorMenuCombo::OnMenuCommand(UINT index)
{
    if (!popup_ || static_cast<int>(index) >= GetCount())
        return;
    if (std::find(disabled_.begin(), disabled_.end(), static_cast<int>(index)) != disabled_.end())
        return;
    SetCurSel(static_cast<int>(index));
    MarkCurrent();
    CDialogCommon* dialog = GetDialog();
    // SetCurSel sends no notification by itself, so the dialog is told here; this is what gets the
    // choice stored.
    if (dialog)
        SendMessageW(dialog->GetHwnd(), WM_COMMAND, MAKEWPARAM(ctrlId_, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetHwnd()));
}

void CColorMenuCombo::OnMenuSelect(UINT, UINT flags, HMENU menu)
{
    // The help of the item just left goes first; only a greyed item then brings up a new one.
    if (help_)
        help_->Hide();
    if (flags == kMenuClosed && !menu)
        return;
    if (!(flags & (MF_GRAYED | MF_DISABLED)) || !help_)
        return;
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    std::u16string text;
    if (resources && resources->LoadString(kDisabledHelpString, text))
        help_->Show(text, GetHwnd(), FALSE);
}

LRESULT CColorMenuCombo::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (!OpensMenu(wParam))
            break;
        TrackMenu();
        // The menu loop takes the key's character off the queue: the list
        // must not also select by it.
        swallowChar_ = true;
        return 0;
    case WM_CHAR:
        if (!swallowChar_)
            break;
        swallowChar_ = false;
        return 0;
    case WM_LBUTTONDOWN:
    // Clicks are not passed on to the combo, which would otherwise drop its own list.
    case WM_LBUTTONDBLCLK: TrackMenu(); return 0;
    case WM_COMMAND:
        // A high word of 0 marks a menu choice; the low word is then the item's index.
        if (HIWORD(wParam) == 0)
            OnMenuCommand(LOWORD(wParam));
        break;
    case WM_MENUSELECT: OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); break;
    default: break;
    }
    return CallWindowProcW(previousProc_, GetHwnd(), message, wParam, lParam);
}

LRESULT CColorMenuCombo::ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CColorMenuCombo*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Without the object or the old procedure there is nothing to forward to. This covers messages
    // that arrive while the constructor is still installing the hook.
    if (!self || !self->previousProc_)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

} // namespace UIProc
