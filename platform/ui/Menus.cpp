// Popup menus answered from queued choices like message boxes, the mouse
// cursor's position and the desktop window.
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

using zq::platform::FailWith;

namespace zq::ui {
namespace {

struct Menu {
    std::vector<MenuItemRecord> items;
};

struct MenuState {
    std::mutex lock;
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    std::deque<UINT> choices;
    std::vector<MenuRecord> shown;
    POINT cursor{0, 0};
    HWND desktop = nullptr;
};

MenuState& State()
{
    static MenuState* state = new MenuState;
    return *state;
}

// Under the lock.
Menu* FindMenu(HMENU menu)
{
    auto it = State().menus.find(menu);
    return it == State().menus.end() ? nullptr : it->second.get();
}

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
    s.choices.pop_front();
    for (const MenuItemRecord& item : menu.items) {
        if (item.id == wanted && Choosable(item))
            return wanted;
    }
    return 0;
}

} // namespace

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
}

} // namespace zq::ui

using zq::ui::State;

HMENU CreatePopupMenu()
{
    std::lock_guard guard(State().lock);
    auto menu = std::make_unique<zq::ui::Menu>();
    HMENU handle = reinterpret_cast<HMENU>(menu.get());
    State().menus[handle] = std::move(menu);
    return handle;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    std::lock_guard guard(State().lock);
    zq::ui::Menu* m = zq::ui::FindMenu(menu);
    if (!m)
        return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
    const bool separator = (flags & MF_SEPARATOR) != 0;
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

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    UINT choice = 0;
    {
        std::lock_guard guard(State().lock);
        zq::ui::Menu* m = zq::ui::FindMenu(menu);
        if (!m)
            return FailWith(ERROR_INVALID_MENU_HANDLE, FALSE);
        if (!IsWindow(owner))
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        choice = zq::ui::TakeChoice(*m);
        State().shown.push_back({owner, m->items, POINT{x, y}, flags, choice});
    }
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(choice);
    if (choice != 0 && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, choice, 0);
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
    if (IsWindow(desktop))
        return desktop;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kDesktopClass;
    WNDCLASSEXW existing{};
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
