// Popup menus answered from queued choices like message boxes, the mouse
// cursor's position and the desktop window.
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

using zq::platform::FailWith;

namespace zq::ui {
namespace {

// Holds popup menus, the queued answers of a simulated user and a record of the menus shown in one
// process-wide state, with the menu calls built on top. Tracking a menu does not wait for input:
// it takes the next queued answer, records the menu as shown, tells the owner by WM_MENUSELECT and
// then returns or posts the command. Answers by position go before answers by command id. One
// non-recursive mutex guards the state, so the helpers that need it expect it to be held, and the
// owner is notified after its release.
struct Menu {
    std::vector<MenuItemRecord> items;
};

// A tracked menu uses up at most one entry, from the actions if any wait and otherwise from the
// choices. The map owns the menus, and their handles are its keys.
struct MenuState {
    std::mutex lock;
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    std::deque<UINT> choices;
    std::deque<MenuAction> actions;
    std::vector<MenuRecord> shown;
    POINT cursor{0, 0};
    HWND desktop = nullptr;
};

MenuState& State()
{
    // Allocated once and not deleted, so it can still be used while other static objects are being
    // destroyed.
    static MenuState* state = new MenuState;
    return *state;
}

// Under the lock.
Menu* FindMenu(HMENU menu)
{
    auto it = State().menus.find(menu);
    return it == State().menus.end() ? nullptr : it->second.get();
}

// An entry that opens a submenu does not count, because it stands for a further menu and not for a
// command.
bool Choosable(const MenuItemRecord& item)
{
    return (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) == 0;
}

// The queued choice when the menu has it as an enabled item, else 0.
UINT TakeChoice(const Menu& menu)
{
    MenuState& s = State();
    if (s.choices.empty())
        return 0;
    const UINT wanted = s.choices.front();
    // The id is used up even when this menu lacks it or has it disabled, so it cannot answer a
    // later menu by accident.
    s.choices.pop_front();
    for (const MenuItemRecord& item : menu.items) {
        if (item.id == wanted && Choosable(item))
            return wanted;
    }
    return 0;
}

// Under the lock: the item by command id or by position.
MenuItemRecord* FindItem(HMENU menu, UINT item, UINT flags)
{
    Menu* m = FindMenu(menu);
    if (!m)
        return nullptr;
    // MF_BYCOMMAND is zero and cannot be tested for, so the absence of MF_BYPOSITION means a
    // search by command id.
    if (flags & MF_BYPOSITION)
        return item < m->items.size() ? &m->items[item] : nullptr;
    // Submenu entries are passed over because their id holds a menu handle, which could equal a
    // command id by chance. The search stays within this menu, and the first of several equal ids
    // wins.
    for (MenuItemRecord& record : m->items) {
        if (!(record.flags & MF_POPUP) && record.id == item)
            return &record;
    }
    return nullptr;
}

// What the user does with a tracked menu: the item rested on (-1 for none)
// and the command chosen (0 for none).
struct Tracking {
    int rested = -1;
    UINT choice = 0;
    // Kept apart from the command, since an item with id 0 can be chosen by position and would
    // otherwise look like no choice.
    bool chosen = false;
};

// Under the lock.
Tracking TakeTracking(const Menu& menu)
{
    MenuState& s = State();
    if (s.actions.empty()) {
        // An answer by id reports no rested item, so the owner hears just the closing message and
        // the command.
        const UINT choice = TakeChoice(menu);
        return {-1, choice, choice != 0};
    }
    const MenuAction action = s.actions.front();
    s.actions.pop_front();
    // The action is already used up here; a position outside the menu leaves the rested index at
    // -1, which ChooseMenuItem reports as NoSuchItem.
    if (action.position < 0 || action.position >= static_cast<int>(menu.items.size()))
        return {};
    const MenuItemRecord& item = menu.items[static_cast<std::size_t>(action.position)];
    // The position is returned even when the item cannot be chosen, which lets ChooseMenuItem tell
    // a disabled item from a missing one.
    const bool chosen = action.choose && Choosable(item);
    return {action.position, chosen ? static_cast<UINT>(item.id) : 0U, chosen};
}

// The owner hears where the user rests, then that the menu closed.
void NotifyTracking(HWND owner, HMENU menu, const std::vector<MenuItemRecord>& items, int rested)
{
    if (rested >= 0) {
        const MenuItemRecord& item = items[static_cast<std::size_t>(rested)];
        // WM_MENUSELECT carries the position for an entry that opens a submenu and the command id
        // for an ordinary item.
        const UINT id = (item.flags & MF_POPUP) ? static_cast<UINT>(rested) : static_cast<UINT>(item.id);
        SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(id, (item.flags | MF_HILITE) & 0xFFFF),
                     reinterpret_cast<LPARAM>(menu));
    }
    // Flags of 0xFFFF with a null menu are the platform's sign that the menu has closed.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

} // namespace

void QueueMenuAction(MenuAction action)
{
    std::lock_guard guard(State().lock);
    State().actions.push_back(action);
}

// Clicks the middle of the control and judges the result from the record that TrackPopupMenu
// leaves behind. A control that is hidden, disabled or gone counts as having no menu.
MenuOutcome ChooseMenuItem(HWND control, int position, bool choose)
{
    if (!IsWindow(control) || !IsWindowVisible(control) || !IsWindowEnabled(control))
        return MenuOutcome::NoMenu;
    std::size_t before = 0;
    {
        // The lock covers only the preparation: the click below may reach TrackPopupMenu on this
        // same thread, which takes the same mutex. Older actions are dropped so that the first
        // menu to open takes this one.
        std::lock_guard guard(State().lock);
        State().actions.clear();
        State().actions.push_back({position, choose});
        before = State().shown.size();
    }
    SetFocus(control);
    RECT rc{};
    GetClientRect(control, &rc);
    // The point is in client coordinates: a control of 80 by 24 is clicked at (40, 12).
    const LPARAM centre = MAKELPARAM((rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    SendMessageW(control, WM_LBUTTONUP, 0, centre);
    std::lock_guard guard(State().lock);
    // If no menu opened, the action is still queued and would answer the next unrelated menu.
    State().actions.clear();
    if (State().shown.size() == before)
        return MenuOutcome::NoMenu;
    // The old size is the index of the first menu shown since the click; menus opened after that
    // one do not affect the result.
    const MenuRecord& shown = State().shown[before];
    if (shown.rested < 0)
        return MenuOutcome::NoSuchItem;
    if (shown.chosen)
        return MenuOutcome::Chosen;
    const bool choosable = Choosable(shown.items[static_cast<std::size_t>(shown.rested)]);
    // A grayed item gives NotChoosable when a choice was wanted and Dismissed when the user was
    // just to rest on it.
    return choose && !choosable ? MenuOutcome::NotChoosable : MenuOutcome::Dismissed;
}

void QueueMenuChoice(UINT id)
{
    std::lock_guard guard(State().lock);
    State().choices.push_back(id);
}

const std::vector<MenuRecord>& ShownMenus() { return State().shown; }

void ClearMenus()
{
    std::lock_guard guard(State().lock);
    State().shown.clear();
    State().choices.clear();
    State().actions.clear();
}

} // namespace zq::ui

using zq::ui::State;

HMENU CreatePopupMenu()
{
    std::lock_guard guard(State().lock);
    auto menu = std::make_unique<zq::ui::Menu>();
    // The handle is the menu's address. Moving the unique_ptr into the map does not move the menu,
    // so the handle stays valid until the entry is erased.
    HMENU handle = reinterpret_cast<HMENU>(menu.get());
    State().menus[handle] = std::move(menu);
    return handle;
}

HMENU CreateMenu() { return CreatePopupMenu(); }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    std::lock_guard guard(State().lock);
    zq::ui::Menu* m = zq::ui::FindMenu(menu);
    if (!m)
        return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    const bool separator = (flags & MF_SEPARATOR) != 0;
    // With MF_POPUP the id is the submenu's handle, which GetSubMenu later casts back.
    m->items.push_back({id, separator || !text ? std::u16string() : zq::ui::detail::TextFrom(text), flags});
    return TRUE;
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard guard(State().lock);
    if (State().menus.erase(menu) == 0)
        return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard guard(State().lock);
    zq::ui::Menu* m = zq::ui::FindMenu(menu);
    return m ? static_cast<int>(m->items.size()) : FailWith(ERROR_INVALID_MENU_HANDLE, -1);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard guard(State().lock);
    zq::ui::MenuItemRecord* item = position < 0 ? nullptr
                                                : zq::ui::FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item && (item->flags & MF_POPUP) ? reinterpret_cast<HMENU>(item->id) : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard guard(State().lock);
    zq::ui::MenuItemRecord* record = zq::ui::FindItem(menu, item, check);
    if (!record)
        return static_cast<DWORD>(-1);
    const DWORD previous = record->flags & MF_CHECKED;
    // Just the check mark changes. Passing MF_BYPOSITION | MF_CHECKED for an unchecked item sets
    // the mark and returns 0, and the position bit is not stored.
    record->flags = (record->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard guard(State().lock);
    zq::ui::MenuItemRecord* record = zq::ui::FindItem(menu, item, flags);
    return record ? record->flags : static_cast<UINT>(-1);
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard guard(State().lock);
    zq::ui::MenuItemRecord* item = position < 0 ? nullptr
                                                : zq::ui::FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // An entry that opens a submenu has no command id, so it gives the same -1 as a position that
    // does not exist.
    return item && !(item->flags & MF_POPUP) ? static_cast<UINT>(item->id) : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int size, UINT flags)
{
    std::lock_guard guard(State().lock);
    zq::ui::MenuItemRecord* record = zq::ui::FindItem(menu, item, flags);
    if (!record)
        return 0;
    const int length = static_cast<int>(record->text.size());
    // Without a buffer the call answers with the full length, which a caller can use to size one.
    if (!text || size <= 0)
        return length;
    // One place is kept for the terminator: a text of 10 with a size of 5 copies 4 characters and
    // returns 4.
    const int copied = std::min(length, size - 1);
    std::copy_n(record->text.data(), copied, text);
    text[copied] = u'\0';
    return copied;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    zq::ui::Tracking tracking;
    std::vector<zq::ui::MenuItemRecord> items;
    {
        std::lock_guard guard(State().lock);
        zq::ui::Menu* m = zq::ui::FindMenu(menu);
        if (!m)
            return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
        if (!IsWindow(owner))
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        // Taken after both checks, so a call that fails leaves the queued answers for the next
        // menu.
        tracking = zq::ui::TakeTracking(*m);
        // The copy lets the notification run without the lock, even if the owner changes or
        // destroys the menu meanwhile.
        items = m->items;
        State().shown.push_back(
            {owner, m->items, POINT{x, y}, flags, tracking.choice, tracking.rested, tracking.chosen});
    }
    // Outside the lock: the owner may look at the menu while it hears.
    zq::ui::NotifyTracking(owner, menu, items, tracking.rested);
    // Here the command is the return value and no WM_COMMAND follows; 0 means that nothing was
    // chosen.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(tracking.choice);
    // The command is posted, not sent, so the owner handles it from its message loop and after the
    // closing WM_MENUSELECT.
    if (tracking.chosen && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, tracking.choice, 0);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard guard(State().lock);
    *point = State().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    std::lock_guard guard(State().lock);
    State().cursor = POINT{x, y};
    return TRUE;
}

HWND GetDesktopWindow()
{
    static constexpr char16_t kDesktopClass[] = u"#32769";
    std::lock_guard guard(State().lock);
    HWND& desktop = State().desktop;
    // The kept handle is tested on each call, and a desktop window that was destroyed is created
    // again.
    if (IsWindow(desktop))
        return desktop;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kDesktopClass;
    WNDCLASSEXW existing{};
    // The class can outlive an earlier desktop window, so it is registered only when it is not
    // known yet.
    if (!GetClassInfoExW(nullptr, kDesktopClass, &existing))
        RegisterClassExW(&wc);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    const int width = GetDeviceCaps(display, HORZRES);
    const int height = GetDeviceCaps(display, VERTRES);
    DeleteDC(display);
    desktop = CreateWindowExW(0, kDesktopClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                              nullptr, nullptr);
    return desktop;
}
