// Cursors of the headless window system. Nothing shows a pointer here, so a
// system cursor is only a handle that stays the same for its id; a module's
// cursor is a picture like an icon. The current cursor is one per process,
// as the single input queue of the tests has it.
#include "platform/ui/WinCursor.h"
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <mutex>

namespace {

struct SystemCursor {
    WORD id;
};

// clang-format off
const SystemCursor kSystemCursors[] = {
    {32512}, // IDC_ARROW
    {32513}, // IDC_IBEAM
    {32514}, // IDC_WAIT
    {32515}, // IDC_CROSS
    {32648}, // IDC_NO
    {32649}, // IDC_HAND
};
// clang-format on

struct CursorState {
    std::mutex lock;
    HCURSOR current = nullptr;
};

CursorState& State()
{
    static CursorState* state = new CursorState;
    return *state;
}

HCURSOR HandleOf(const SystemCursor& cursor) { return reinterpret_cast<HCURSOR>(const_cast<SystemCursor*>(&cursor)); }

bool IsSystemCursor(HCURSOR cursor)
{
    for (const SystemCursor& c : kSystemCursors)
        if (HandleOf(c) == cursor)
            return true;
    return false;
}

} // namespace

using zq::platform::FailWith;

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (!name)
        return FailWith<HCURSOR>(ERROR_INVALID_PARAMETER, nullptr);
    if (instance)
        return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    if (!IS_INTRESOURCE(name))
        return FailWith<HCURSOR>(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    for (const SystemCursor& c : kSystemCursors)
        if (c.id == id)
            return HandleOf(c);
    return FailWith<HCURSOR>(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
}

BOOL DestroyCursor(HCURSOR cursor)
{
    if (IsSystemCursor(cursor))
        return TRUE;
    {
        std::lock_guard guard(State().lock);
        // A destroyed cursor is no longer the one shown.
        if (State().current == cursor)
            State().current = nullptr;
    }
    return DestroyIcon(cursor);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    std::lock_guard guard(State().lock);
    HCURSOR previous = State().current;
    State().current = cursor;
    return previous;
}

HCURSOR GetCursor()
{
    std::lock_guard guard(State().lock);
    return State().current;
}

namespace zq::ui::detail {

LRESULT DefaultSetCursor(HWND hwnd, LPARAM lParam)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return FALSE;
    if ((w->style & WS_CHILD) && Find(w->parent) &&
        SendMessageW(w->parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), lParam))
        return TRUE;
    if (LOWORD(lParam) != HTCLIENT)
        return FALSE;
    if (auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hwnd, GCLP_HCURSOR)))
        SetCursor(cursor);
    return FALSE;
}

} // namespace zq::ui::detail
