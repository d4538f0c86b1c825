// Internals of the headless window system shared by its sources: the window
// table, the built-in classes and the helpers the controls use to notify
// their parents. Not for use outside platform/ui.
#pragma once

#include "platform/ui/WinUser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq::ui::detail {

// Per-control state kept by a built-in class's window procedure.
struct ControlState {
    virtual ~ControlState() = default;
};

struct SubclassEntry {
    SUBCLASSPROC proc;
    UINT_PTR id;
    DWORD_PTR refData;
};

struct WindowData {
    HWND handle = nullptr;
    std::u16string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
    std::u16string text;
    RECT rect{}; // in the parent's client coordinates (screen for top-level windows)
    std::map<std::u16string, HANDLE> props;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extraBytes; // cbWndExtra, addressed by byte offset in 8-byte slots
    HFONT font = nullptr;
    HFONT ownedFont = nullptr; // the font a dialog made from its template
    std::vector<SubclassEntry> subclasses;
    std::unique_ptr<ControlState> control;
    bool destroying = false;
    // Dialog state (class "#32770").
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    std::u16string fontFace;
    int fontPointSize = 0;
};

// The window's data, or null for a handle that is not (or no longer) a window.
WindowData* Find(HWND hwnd);
// The windows without WS_CHILD, the last created first.
std::vector<HWND> TopLevelWindows();

template <typename T>
T* StateOf(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_unique<T>();
    return dynamic_cast<T*>(w->control.get());
}

// WM_COMMAND from a control to its parent with the given notification code.
void NotifyParentCommand(HWND control, WORD code);
// WM_NOTIFY from a control to its parent; the header's fields are filled in.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);

// WM_SETCURSOR as the default procedure answers it: a child's parent is
// asked first; over the client area the class's cursor is set.
LRESULT DefaultSetCursor(HWND hwnd, LPARAM lParam);

// The built-in class procedures.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxExProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT PropertySheetProc(HWND, UINT, WPARAM, LPARAM);

// The sheet's Help button, by the dialog id a help button has.
#ifndef IDHELP
#define IDHELP 9
#endif

// A property sheet's tab row as its painter draws it: each page's tab, in
// the sheet's client coordinates, and the frame round the page area.
struct SheetTab {
    RECT rect;
    std::u16string title;
    bool current;
};
std::vector<SheetTab> PropertySheetTabs(HWND sheet, RECT* pageFrame);

// Painting: the built-in classes' look (in their WM_PAINT) and the
// background of dialogs (WM_ERASEBKGND); the context a render is drawing into.
void PaintClassic(HWND hwnd);
bool EraseClassicBackground(HWND hwnd, HDC dc);
HDC CurrentPaintDc(HWND hwnd);

// The WH_GETMESSAGE hooks of the calling thread, on a message just retrieved.
void RunGetMessageHooks(MSG& msg, bool removed);

// Text helpers for WM_GETTEXT-style copies: copies at most max-1 units and a
// terminator; answers the units copied.
int CopyTextOut(const std::u16string& text, LPWSTR out, int max);
std::u16string TextFrom(LPCWSTR text);

} // namespace zq::ui::detail
