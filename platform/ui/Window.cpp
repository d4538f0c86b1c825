// Window core of the headless window system: classes, the window table,
// window properties and longs, parent/child order, focus and geometry.
#include "platform/ui/WinCursor.h"
#include "platform/ui/WindowHooks.h"
#include "platform/ui/WindowSystem.h"

#include "platform/gdi/WinGdi.h"

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace zq::ui::detail {
namespace {

// Keeps one process-wide registry of window classes and windows, and builds creation, lookup,
// state, focus and geometry on it. CreateWindowExW copies what it needs from a class into a new
// WindowData, links the handle into the parent's child list and then sends the creation messages;
// DestroyTree takes the same steps back. Pointers from Find last only until the entry is erased,
// so DestroyTree, ShowWindow and CreateWindowExW look the handle up again after sending messages.
// Focus and foreground are plain handles that are checked through Find when they are read.
struct ClassInfo {
    // Keeps the spelling given at registration; the lower-case form exists only as the map key.
    std::u16string name;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    int wndExtra = 0;
    // Set for built-in classes: RegisterClassExW may replace such an entry, while UnregisterClassW
    // refuses to remove it.
    bool system = false;
    HCURSOR cursor = nullptr;
};

struct BuiltInClass {
    const char16_t* name;
    WNDPROC proc;
    // In bytes; CreateWindowExW turns it into LONG_PTR slots.
    int wndExtra;
};

// The control classes every process has without registering them.
// clang-format off
const BuiltInClass kBuiltInClasses[] = {
    {u"Button", ButtonProc, 0},
    {u"Edit", EditProc, 0},
    {u"Static", StaticProc, 0},
    {u"ComboBox", ComboBoxProc, 0},
    {u"ListBox", ListBoxProc, 0},
    {u"msctls_trackbar32", TrackbarProc, 0},
    {u"msctls_updown32", UpDownProc, 0},
    {u"ComboBoxEx32", ComboBoxExProc, 0},
    {u"SysListView32", ListViewProc, 0},
    {u"tooltips_class32", TooltipProc, 0},
    {u"#32770", DialogClassProc, 64},
    {u"ZqPropertySheet", PropertySheetProc, 64},
    {u"ComboLBox", ComboListProc, 0},
};
// clang-format on

// Built-in classes named by ordinal in dialog templates.
struct OrdinalClass {
    WORD ordinal;
    const char16_t* name;
};
// An ordinal without a row, such as 0x84, is not an error in ClassKey: it becomes the key "#132".
const OrdinalClass kOrdinalClasses[] = {
    {0x80, u"Button"}, {0x81, u"Edit"}, {0x82, u"Static"}, {0x83, u"ListBox"}, {0x85, u"ComboBox"},
};

struct Registry {
    // Recursive because GetClassLongPtrW and SetClassLongPtrW hold it while ClassLongOwner calls
    // Find, which locks it again.
    std::recursive_mutex lock;
    std::unordered_map<std::u16string, ClassInfo> classes; // by lower-case name
    // The unique_ptr keeps each WindowData at a fixed address when the table rehashes, so pointers
    // from Find survive the creation of other windows.
    std::unordered_map<HWND, std::unique_ptr<WindowData>> windows;
    std::uintptr_t nextHandle = 0x10000;
    // May name a window that is already gone, so readers pass it through Find first.
    HWND focus = nullptr;
    HWND foreground = nullptr;
};

// Built on the first call, which the language makes thread-safe for a local static. The registry
// is never deleted, so it can still be used while other static objects are being destroyed at
// exit.
Registry& Reg()
{
    static Registry* registry = [] {
        auto* r = new Registry;
        for (const BuiltInClass& c : kBuiltInClasses)
            r->classes[WideLower(c.name)] = ClassInfo{c.name,     c.proc, nullptr,
                                                      c.wndExtra, true,   LoadCursorW(nullptr, IDC_ARROW)};
        return r;
    }();
    return *registry;
}

// Maps a class name, or an integer in place of one, to the key used in Registry::classes. 0x80
// becomes "button" through the ordinal table; 32770 has no row there and becomes "#32770", which
// is the key of the dialog class. A null name counts as the integer 0 and gives "#0".
std::u16string ClassKey(LPCWSTR className)
{
    if (IS_INTRESOURCE(className)) {
        WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(className));
        for (const OrdinalClass& c : kOrdinalClasses)
            if (c.ordinal == ordinal)
                return WideLower(c.name);
        return u"#" + Utf8ToWide(std::to_string(ordinal));
    }
    return WideLower(className);
}

// The pointer refers to the map's own element: it survives later registrations, but not the
// removal of that class.
const ClassInfo* FindClass(LPCWSTR className)
{
    auto& reg = Reg();
    auto it = reg.classes.find(ClassKey(className));
    return it == reg.classes.end() ? nullptr : &it->second;
}

// Handles only grow: the first is 0x10010, the next 0x10020. TopLevelWindows relies on this to
// sort by age, and a stale handle does not come to mean a newer window.
HWND NewHandle()
{
    auto& reg = Reg();
    reg.nextHandle += 0x10;
    return reinterpret_cast<HWND>(reg.nextHandle);
}

// Does nothing for a window without a parent or whose parent has already left the table, since
// Find gives null for both.
void UnlinkFromParent(WindowData& w)
{
    if (WindowData* p = Find(w.parent))
        std::erase(p->children, w.handle);
}

// Children are destroyed before their parent sees WM_NCDESTROY, as the
// window manager of the real platform does; WM_DESTROY goes parent first.
void DestroyTree(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    // The flag stops recursion: a WM_DESTROY handler that destroys its own window again returns
    // here at once.
    if (!w || w->destroying)
        return;
    w->destroying = true;
    // Focus is dropped without WM_KILLFOCUS.
    if (Reg().focus == hwnd)
        Reg().focus = nullptr;
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // A copy, because each child's DestroyTree erases itself from the parent's list during the
    // loop. It is taken after WM_DESTROY, so it reflects children the handler added or removed.
    std::vector<HWND> children = Find(hwnd) ? Find(hwnd)->children : std::vector<HWND>{};
    for (HWND child : children)
        DestroyTree(child);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    // The entry stays in the table through WM_NCDESTROY so that handlers can still use the handle;
    // only now is it unlinked and erased.
    if (WindowData* gone = Find(hwnd)) {
        UnlinkFromParent(*gone);
        // Only the font the window owns is deleted; the one in its font field may belong to
        // someone else.
        if (gone->ownedFont)
            DeleteObject(gone->ownedFont);
        std::lock_guard guard(Reg().lock);
        Reg().windows.erase(hwnd);
    }
}

// Finds the extra-bytes slot for a byte offset, or null if the offset is negative, unaligned or
// past the end. With 8-byte slots, offset 16 is slot 2 and offset 12 is refused. It serves windows
// of every class, not only dialogs.
LONG_PTR* DialogLong(WindowData& w, int index)
{
    std::size_t slot = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
    if (index < 0 || index % sizeof(LONG_PTR) != 0 || slot >= w.extraBytes.size())
        return nullptr;
    return &w.extraBytes[slot];
}

} // namespace

// The lock covers only the lookup. The registry keeps ownership of the returned data, and the
// pointer dangles once DestroyTree erases the window.
WindowData* Find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto& reg = Reg();
    std::lock_guard guard(reg.lock);
    auto it = reg.windows.find(hwnd);
    return it == reg.windows.end() ? nullptr : it->second.get();
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    {
        auto& reg = Reg();
        std::lock_guard guard(reg.lock);
        for (const auto& [handle, data] : reg.windows)
            if (!(data->style & WS_CHILD))
                windows.push_back(handle);
    }
    // The hash table has no useful order; as handles grow with each creation, a descending sort
    // puts the newest first.
    std::sort(windows.begin(), windows.end(),
              [](HWND a, HWND b) { return reinterpret_cast<std::uintptr_t>(a) > reinterpret_cast<std::uintptr_t>(b); });
    return windows;
}

int CopyTextOut(const std::u16string& text, LPWSTR out, int max)
{
    if (!out || max <= 0)
        return 0;
    // One unit is kept for the terminator: "Hello" with max 4 copies "Hel" and returns 3.
    int n = std::min<int>(static_cast<int>(text.size()), max - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return n;
}

// An integer passed in place of a string gives an empty text, so it is not read as a pointer.
std::u16string TextFrom(LPCWSTR text)
{
    if (!text || IS_INTRESOURCE(text))
        return {};
    return std::u16string(text);
}

void NotifyParentCommand(HWND control, WORD code)
{
    WindowData* w = Find(control);
    if (!w || !w->parent)
        return;
    HWND parent = w->parent;
    // The id shares wParam with the code and is cut to 16 bits, so an id of -1 arrives as 0xFFFF.
    SendMessageW(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

// The header is usually the first member of a larger structure, so the parent can cast lParam to
// the type that fits the code. Returns the parent's answer, or 0 when there is no parent to ask.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code)
{
    WindowData* w = Find(control);
    if (!w || !w->parent)
        return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(w->id);
    header->code = code;
    return SendMessageW(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

} // namespace zq::ui::detail

using namespace zq::ui::detail;
using zq::platform::FailWith;

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc)
        return FailWith<ATOM>(ERROR_INVALID_PARAMETER, 0);
    auto& reg = Reg();
    std::lock_guard guard(reg.lock);
    std::u16string key = ClassKey(wc->lpszClassName);
    auto it = reg.classes.find(key);
    // A built-in class may be replaced by a registration of the same name; a class registered this
    // way may not be registered twice.
    if (it != reg.classes.end() && !it->second.system)
        return FailWith<ATOM>(ERROR_CLASS_ALREADY_EXISTS, 0);
    reg.classes[key] = ClassInfo{
        TextFrom(wc->lpszClassName), wc->lpfnWndProc, wc->hInstance, wc->cbWndExtra, false, wc->hCursor};
    return static_cast<ATOM>(0xC000 + reg.classes.size());
}

// Windows that already exist keep working, because they hold their own copy of the procedure. The
// instance is ignored, and a built-in class is reported as not found.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    auto& reg = Reg();
    std::lock_guard guard(reg.lock);
    auto it = reg.classes.find(ClassKey(className));
    if (it == reg.classes.end() || it->second.system)
        return FailWith(ERROR_CANNOT_FIND_WND_CLASS, FALSE);
    reg.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
    const ClassInfo* info = FindClass(className);
    if (!info || !wc)
        return FailWith(ERROR_CANNOT_FIND_WND_CLASS, FALSE);
    *wc = WNDCLASSEXW{};
    wc->cbSize = sizeof(WNDCLASSEXW);
    wc->lpfnWndProc = info->proc;
    wc->cbWndExtra = info->wndExtra;
    wc->hInstance = info->instance;
    // Points into the registry's own string, so it is valid only while the class stays registered.
    wc->lpszClassName = info->name.c_str();
    wc->hCursor = info->cursor;
    return TRUE;
}

namespace {

// The class whose long at the index a window asks for; null, with the reason
// as the last error, when there is none.
ClassInfo* ClassLongOwner(HWND hwnd, int index)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith<ClassInfo*>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    if (index != GCLP_HCURSOR)
        return FailWith<ClassInfo*>(ERROR_INVALID_INDEX, nullptr);
    // The class is looked up by name on each call, directly in the map, so the caller must hold
    // the registry lock while it uses the result.
    auto it = Reg().classes.find(ClassKey(w->className.c_str()));
    return it == Reg().classes.end() ? FailWith<ClassInfo*>(ERROR_CANNOT_FIND_WND_CLASS, nullptr) : &it->second;
}

} // namespace

// Zero can mean a class without a cursor as well as a failure; only the failure sets the last
// error.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index)
{
    std::lock_guard guard(Reg().lock);
    const ClassInfo* info = ClassLongOwner(hwnd, index);
    return info ? reinterpret_cast<ULONG_PTR>(info->cursor) : 0;
}

// The cursor belongs to the class, so the change applies to all its windows, including existing
// ones.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    std::lock_guard guard(Reg().lock);
    ClassInfo* info = ClassLongOwner(hwnd, index);
    if (!info)
        return 0;
    const auto previous = reinterpret_cast<ULONG_PTR>(info->cursor);
    info->cursor = reinterpret_cast<HCURSOR>(value);
    return previous;
}

// Gives the name as the class was registered, which may differ in case from the one passed to
// CreateWindowExW.
int GetClassNameW(HWND hwnd, LPWSTR name, int max)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    return CopyTextOut(w->className, name, max);
}

// Checks its arguments, fills and publishes the window data, links it to the parent, and only then
// sends messages. Returns null if a check fails, if the procedure rejects the window, or if the
// window is destroyed during its own creation.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    const ClassInfo* info = FindClass(className);
    if (!info)
        return FailWith<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    if (parent && !Find(parent))
        return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    if ((style & WS_CHILD) && !parent)
        return FailWith<HWND>(ERROR_INVALID_PARAMETER, nullptr);

    auto data = std::make_unique<WindowData>();
    HWND hwnd = NewHandle();
    data->handle = hwnd;
    data->className = info->name;
    data->proc = info->proc;
    data->instance = instance;
    data->style = style;
    data->exStyle = exStyle;
    // For a child the menu argument carries the control id; other windows get id 0, though the
    // procedure still sees the raw value in CREATESTRUCTW.
    data->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<INT_PTR>(menuOrId)) : 0;
    data->parent = parent;
    data->text = TextFrom(windowName);
    data->rect = RECT{x, y, x + cx, y + cy};
    // The added slot covers the remainder of the division: 12 bytes give 12 / 8 + 1 = 2 slots, 64
    // bytes give 9. A negative size counts as 0 and still gives one slot.
    data->extraBytes.assign(static_cast<std::size_t>(std::max(info->wndExtra, 0)) / sizeof(LONG_PTR) + 1, 0);
    {
        // The window must be in the table before WM_NCCREATE, or its procedure could not use the
        // handle it receives.
        std::lock_guard guard(Reg().lock);
        Reg().windows[hwnd] = std::move(data);
    }
    // Appending keeps children in creation order, which GetWindow, GetDlgItem and EnumChildWindows
    // follow.
    if (WindowData* p = Find(parent))
        p->children.push_back(hwnd);

    CREATESTRUCTW cs{param,      instance,  menuOrId, parent, cy, cx, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // A zero answer to WM_NCCREATE skips WM_CREATE; that answer, or -1 from WM_CREATE, destroys
    // the window again.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyTree(hwnd);
        return FailWith<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    }
    // A handler may have destroyed the window and still reported success.
    return Find(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!Find(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

// Every window from this one up to its first non-child ancestor must have WS_VISIBLE. The walk
// ends there, so the visibility of a top-level window's own parent plays no part.
BOOL IsWindowVisible(HWND hwnd)
{
    for (WindowData* w = Find(hwnd); w; w = Find(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

// Looks only at the window's own style; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable == !wasDisabled)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Focus leaves the window, or a descendant that holds it, before WM_ENABLE is sent. The data
    // pointer is not used after this, as focus handlers may destroy the window.
    if (!enable && (Reg().focus == hwnd || IsChild(hwnd, Reg().focus)))
        SetFocus(nullptr);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Returns the earlier visibility. SW_HIDE hides and all other commands merely show; when nothing
// changes, no message is sent.
BOOL ShowWindow(HWND hwnd, int command)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    if (show == static_cast<bool>(wasVisible))
        return wasVisible;
    if (show)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~WS_VISIBLE;
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // Showing or hiding places the window anew, as SetWindowPos would.
    if (WindowData* shown = Find(hwnd)) {
        // The structure carries the current place although the flags say that neither position nor
        // size changed.
        const RECT& r = shown->rect;
        WINDOWPOS placed{hwnd,
                         nullptr,
                         r.left,
                         r.top,
                         r.right - r.left,
                         r.bottom - r.top,
                         static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW))};
        SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&placed));
    }
    return wasVisible;
}

// For a window without WS_CHILD this is whatever parent was passed at creation.
HWND GetParent(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    return w ? w->parent : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    // Siblings are known only through the parent's list, so a window without a parent has no next
    // or previous one.
    WindowData* p = Find(w->parent);
    if (!p)
        return nullptr;
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (command == GW_HWNDNEXT)
        return (it + 1) < p->children.end() ? *(it + 1) : nullptr;
    if (command == GW_HWNDPREV)
        return it != p->children.begin() ? *(it - 1) : nullptr;
    return nullptr;
}

// Searches direct children only; when ids repeat, the earliest created child wins.
HWND GetDlgItem(HWND dialog, int id)
{
    WindowData* w = Find(dialog);
    if (!w)
        return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    for (HWND child : w->children)
        if (WindowData* c = Find(child); c && c->id == id)
            return child;
    return FailWith<HWND>(ERROR_CONTROL_ID_NOT_FOUND, nullptr);
}

int GetDlgCtrlID(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    return w->id;
}

// The walk stops at the first window without WS_CHILD, so a popup is not a child of the window
// that owns it. A window is not its own child, and a null handle gives FALSE.
BOOL IsChild(HWND parent, HWND hwnd)
{
    for (WindowData* w = Find(hwnd); w && (w->style & WS_CHILD); w = Find(w->parent))
        if (w->parent == parent)
            return TRUE;
    return FALSE;
}

// The named indexes are tried first; any other index is taken as a byte offset into the extra
// bytes.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID: return w->id;
    // The cast to LONG sign-extends: a style with the top bit set, such as WS_POPUP, is returned
    // as a negative number.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    if (LONG_PTR* slot = DialogLong(*w, index))
        return *slot;
    return FailWith<LONG_PTR>(ERROR_INVALID_INDEX, 0);
}

// Stores the value and sends no message, so changing WS_VISIBLE or WS_DISABLED here bypasses the
// notifications of ShowWindow and EnableWindow. The parent can be read but not set: its index ends
// in ERROR_INVALID_INDEX.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_ID: w->id = static_cast<int>(value); return old;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWLP_USERDATA: w->userData = value; return old;
    default: break;
    }
    if (LONG_PTR* slot = DialogLong(*w, index)) {
        *slot = value;
        return old;
    }
    return FailWith<LONG_PTR>(ERROR_INVALID_INDEX, 0);
}

// Keeps the low 32 bits only, so pointer-sized values need the Ptr variant.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!Find(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The text goes through the window's procedure, which decides what to store and whether that
    // succeeded.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int max)
{
    if (!Find(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    // Emptied first so the caller gets a terminated string even if the procedure ignores
    // WM_GETTEXT.
    if (text && max > 0)
        text[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd)
{
    if (!Find(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {
// Integer 5 and the string "#5" share one key. Unlike class names, property names keep their case.
std::u16string PropKey(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return u"#" + zq::Utf8ToWide(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return std::u16string(name);
}
} // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE value)
{
    WindowData* w = Find(hwnd);
    if (!w || !name)
        return FailWith(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // A null value is stored too, but GetPropW then answers as if the property were absent.
    w->props[PropKey(name)] = value;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name)
{
    WindowData* w = Find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

// Hands the value back so that the caller can release it; the table only stores handles, and
// destroying the window does not free them.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name)
{
    WindowData* w = Find(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE value = it->second;
    w->props.erase(it);
    return value;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL)
{
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works out the new rectangle, stores it, then tells the window. The insert-after argument is
// ignored, so the order of children does not change.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // Right and bottom shift by the same amount to keep the size: left 10, right 110 moved to
        // x = 30 gives right 130. They must be updated before left and top are overwritten.
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Uses the left and top already moved above, so a combined move and resize ends in the
        // right place.
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    bool moved = r.left != w->rect.left || r.top != w->rect.top;
    bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                 (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    // The rectangle is stored before this, so the message ShowWindow sends already reports the new
    // place.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (moved || sized) {
        WINDOWPOS placed{hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
        SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&placed));
    }
    if (moved)
        SendMessageW(hwnd, WM_MOVE, 0, MAKELONG(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    if (sized)
        SendMessageW(hwnd, WM_SIZE, 0,
                     MAKELONG(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
    return TRUE;
}

// Windows have no frame here: the client area is the whole window.
BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    WindowData* w = Find(hwnd);
    if (!w || !rect)
        return FailWith(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, FALSE);
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

namespace {
// Adds up offsets until it reaches a window without WS_CHILD, whose rectangle is already in screen
// coordinates. A child at (5, 5) in a top-level window at (100, 100) gives (105, 105).
POINT ScreenOrigin(HWND hwnd)
{
    POINT p{0, 0};
    for (WindowData* w = Find(hwnd); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}
} // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    WindowData* w = Find(hwnd);
    if (!w || !rect)
        return FailWith(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE, FALSE);
    POINT o = ScreenOrigin(hwnd);
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// Goes through screen coordinates, with null standing for the screen. From a window at (100, 100)
// to one at (30, 40), each point moves by (70, 60). The packed offset is returned, so 0 can also
// mean that both origins coincide.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    if ((from && !Find(from)) || (to && !Find(to)))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    POINT a = from ? ScreenOrigin(from) : POINT{0, 0};
    POINT b = to ? ScreenOrigin(to) : POINT{0, 0};
    LONG dx = a.x - b.x;
    LONG dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!Find(hwnd))
        return FALSE;
    // Only records the handle: no activation message is sent and focus stays where it is.
    Reg().foreground = hwnd;
    return TRUE;
}

HWND GetForegroundWindow() { return Find(Reg().foreground) ? Reg().foreground : nullptr; }

// Passing null takes focus away from every window. Returns the window that had focus, or null if
// there was none or it no longer exists.
HWND SetFocus(HWND hwnd)
{
    if (hwnd && !Find(hwnd))
        return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    HWND old = Find(Reg().focus) ? Reg().focus : nullptr;
    if (old == hwnd)
        return old;
    // Set before any message goes out, so GetFocus already gives the new window inside a
    // WM_KILLFOCUS handler.
    Reg().focus = hwnd;
    if (old)
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved focus elsewhere; this window must then not be told
    // that it has it.
    if (hwnd && Reg().focus == hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return Find(Reg().focus) ? Reg().focus : nullptr; }

BOOL EnumChildWindows(HWND parent, BOOL (*callback)(HWND, LPARAM), LPARAM param)
{
    WindowData* w = Find(parent);
    if (!w || !callback)
        return FALSE;
    // Iterates over a copy because the callback may create or destroy children; those destroyed
    // meanwhile are skipped below.
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (!Find(child))
            continue;
        if (!callback(child, param))
            return FALSE;
        // Descendants are visited before the next sibling.
        EnumChildWindows(child, callback, param);
    }
    return TRUE;
}
