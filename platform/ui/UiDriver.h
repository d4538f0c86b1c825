// Drives the headless window system the way a user would: each action sends
// what the real one sends (mouse messages to the control, the control's own
// notifications to its parent). Modal dialogs and message boxes, which would
// wait for a user, run a script or take an answer registered beforehand.
#pragma once

#include "platform/ui/WinUser.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq::ui {

using DialogScript = std::function<void(HWND dialog)>;

// The script that runs inside DialogBoxParamW for the dialog template with
// this id (dialogs made from a template in memory use the next queued
// script). A script ends the dialog by the actions it takes; a modal dialog
// still open after its script, or with no script, is closed with result -1
// and ERROR_CANCELLED.
void SetDialogScript(WORD templateId, DialogScript script);
void QueueModalScript(DialogScript script);
// The script that runs inside PropertySheetW (the sheet window is given).
void QueuePropertySheetScript(DialogScript script);
void ClearScripts();

struct MessageBoxRecord {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    int answer;
};
// The answer the next message box gives. Without one a box answers IDOK
// when it has only OK, otherwise its cancelling answer (IDCANCEL or IDNO).
// An answer a box of OK and Cancel or of Yes and No (and Cancel) has no
// button for presses the one that means the same: IDOK and IDYES go ahead,
// IDCANCEL and IDNO hold back; a box of OK alone answers IDOK.
void QueueMessageBoxAnswer(int answer);
// Takes the next queued answer for a window that stands for a message box (a
// program's own message dialog); false when none is queued.
bool TakeMessageBoxAnswer(int& answer);
const std::vector<MessageBoxRecord>& ShownMessageBoxes();
// Adds a program's own message dialog, answered as given, to the boxes shown,
// in its place among them.
void RecordMessageBox(MessageBoxRecord record);
void ClearMessageBoxes();

// What a file-open dialog was asked and what it answered. The filter is the
// list of its strings (name, pattern, name, pattern ...).
struct FileDialogRecord {
    HWND owner;
    std::u16string title;
    std::vector<std::u16string> filter;
    DWORD filterIndex;
    DWORD flags;
    std::u16string defaultExtension;
    std::u16string answer;      // empty: cancelled
    std::u16string initialFile; // the name the caller put in the dialog's box
};
// The file the next file-open dialog chooses. Without a queued answer, or
// with an empty path, the dialog is cancelled; a path that does not exist
// cancels a dialog that asks for an existing file.
void QueueFileAnswer(std::u16string path);
const std::vector<FileDialogRecord>& ShownFileDialogs();
void ClearFileDialogs();
// The file the next save dialog chooses (empty: cancelled); the save dialogs
// keep their own answers and records. A save dialog that asks before it
// replaces a file (OFN_OVERWRITEPROMPT) asks in a message box, answered as
// any other; a No takes the dialog on to the next save answer.
void QueueSaveAnswer(std::u16string path);
const std::vector<FileDialogRecord>& ShownSaveDialogs();

// What a print dialog offered and answered: the printers of its combo after
// the caller's hook had its say, the one selected then, and the answer.
struct PrintDialogRecord {
    HWND owner;
    DWORD flags;
    std::vector<std::u16string> offered;
    std::u16string selected;
    std::u16string answer; // empty: cancelled
    bool hookCalled = false;
};
// The printer the next print dialog chooses. Without a queued answer, or with
// an empty name, the dialog is cancelled. A name the dialog does not offer
// is still handed back (a printer the user typed or that vanished), with no
// device context.
void QueuePrintAnswer(std::u16string printer);
const std::vector<PrintDialogRecord>& ShownPrintDialogs();
void ClearPrintDialogs();

// What a folder browser was asked and answered: the folder the caller's
// callback selected at its start.
struct FolderDialogRecord {
    HWND owner;
    std::u16string title;
    UINT flags;
    std::u16string initialSelection;
    std::u16string answer; // empty: cancelled
};
// The folder the next folder browser chooses; without one, with an empty
// path or with a folder that does not exist the browser is cancelled.
void QueueFolderAnswer(std::u16string folder);
const std::vector<FolderDialogRecord>& ShownFolderDialogs();
void ClearFolderDialogs();

struct MenuItemRecord {
    UINT_PTR id;
    std::u16string text;
    UINT flags;
};
struct MenuRecord {
    HWND owner;
    std::vector<MenuItemRecord> items;
    POINT position;
    UINT flags;
    UINT choice;     // the chosen item's id; 0 when dismissed
    int rested = -1; // the position the user rested on, -1 for none
    bool chosen = false;
};
// The item the user picks in the next popup menu; 0 (or an id that is not
// an enabled item of that menu) dismisses it, as does a menu with no choice
// queued.
void QueueMenuChoice(UINT id);
const std::vector<MenuRecord>& ShownMenus();
void ClearMenus();
// What the user does with the next popup menu instead: rests on the item at
// `position` (its owner hears WM_MENUSELECT), then chooses it when `choose`
// is set and the item can be chosen, else dismisses the menu.
struct MenuAction {
    int position = 0;
    bool choose = true;
};
void QueueMenuAction(MenuAction action);
enum class MenuOutcome { Chosen, Dismissed, NotChoosable, NoSuchItem, NoMenu };
// Opens the popup menu of a control as a user does (a left click on it),
// rests on the item at `position` and chooses it or dismisses the menu.
// NotChoosable: a greyed, disabled, separator or popup item (the menu is
// dismissed); NoSuchItem: the menu has no such position; NoMenu: the click
// opened no menu.
MenuOutcome ChooseMenuItem(HWND control, int position, bool choose = true);

// User actions. Each answers false when the control cannot take the action
// (no such window, disabled, hidden or wrong class).
bool ClickButton(HWND button);
bool TypeText(HWND edit, std::u16string_view text);
// Selects all text and types the replacement, as a user overwriting a field.
bool ReplaceText(HWND edit, std::u16string_view text);
// Types at the caret where it stands, key by key.
bool TypeAtCaret(HWND edit, std::u16string_view text);
// A key pressed in the dialog, at the control that has the focus. F1 asks
// for help: WM_HELP with a HELPINFO of the focused control (the dialog when
// none has the focus) and the mouse position, which the control's default
// processing hands up to the dialog.
bool PressKey(HWND dialog, WORD virtualKey);
// A key pressed with modifiers as a keyboard sends it to the focused control
// (or the dialog): the modifiers' key-down messages, the key's key-down, its
// character (letters and digits), its key-up, then the modifiers' key-up,
// with the key state held down meanwhile. Alt makes them WM_SYS* messages.
enum KeyModifier : UINT { KeyShift = 0x1, KeyCtrl = 0x2, KeyAlt = 0x4 };
bool PressKey(HWND dialog, WORD virtualKey, UINT modifiers);
// A button clicked while a chord's keys (the modifiers and the key) are held
// down, as a user holding them clicks it; they are let go afterwards whatever
// the click did.
bool ClickButtonWithKeys(HWND button, WORD virtualKey, UINT modifiers);
// The keyboard state GetKeyState and GetAsyncKeyState report: a key held
// down by the user while other actions happen.
void SetKeyDown(WORD virtualKey, bool down);
void ReleaseAllKeys();
bool SelectComboItem(HWND combo, int index);
// Drops the combo's list down as a click on its button does (unless it is
// down already) and moves the mouse over item `index` of the dropped list:
// the list's current item follows the mouse and the list repaints, its combo
// hearing WM_CTLCOLORLISTBOX. Nothing is chosen; the list stays down.
bool HoverComboItem(HWND combo, int index);
// Closes a dropped-down list without choosing, as Escape does: the parent
// hears CBN_SELENDCANCEL, then CBN_CLOSEUP once the list is gone. False when
// the list is not down.
bool CloseComboList(HWND combo);
bool SelectListItem(HWND list, int index);
bool MoveTrackbar(HWND trackbar, LONG position);
// A drag of the thumb over the positions, in order (each clamped to the range).
bool DragTrackbar(HWND trackbar, std::span<const LONG> positions);
bool ClickUpDown(HWND updown, bool up);
bool FocusControl(HWND control);
bool ClickListViewItem(HWND listView, int index, bool doubleClick = false, bool rightButton = false);
bool PressListViewKey(HWND listView, WORD virtualKey);
// The text a user sees resting the mouse on a tool of the tooltip; nothing
// when the tooltip is inactive or has no such tool.
std::optional<std::u16string> HoverTool(HWND tooltip, HWND toolWindow, UINT_PTR toolId);
// The info tip a user sees resting the mouse on an item of a list view that
// shows info tips (LVS_EX_INFOTIP): the list asks its parent with
// LVN_GETINFOTIPW; nothing when the parent gives no text.
std::optional<std::u16string> HoverListViewItem(HWND listView, int index);

// The mouse comes to rest on a visible window, at a point of its client area
// (its centre when none is given): the cursor moves there, a window that
// tracked the mouse's leave (TrackMouseEvent) and is not this one hears
// WM_MOUSELEAVE, and the window gets WM_MOUSEMOVE. A tooltip tool that the
// tooltip subclasses shows its tip then.
bool RestMouse(HWND window, std::optional<POINT> clientPoint = std::nullopt);
// The mouse leaves every window.
void MoveMouseAway();
// A right click at the window's centre: the button messages, then
// WM_CONTEXTMENU with the screen point, which a child's default processing
// hands up to its parent.
bool RightClick(HWND window);
// A left click, and a left-button drag from one point to another through
// intermediate moves, at points of the window's client area: the cursor moves
// with the pointer, and a disabled child's messages reach its nearest enabled
// ancestor in that window's coordinates. False when the window is hidden or a
// point lies outside its client area; nothing is sent then.
bool ClickAt(HWND window, POINT client);
bool DragAt(HWND window, POINT from, POINT to);
// The user drags a visible top-level window by its caption so that its top
// left corner lands on a screen point: the window hears WM_MOVING with the
// proposed rectangle (and may change it), is placed where that rectangle
// says, and the move loop retrieves and dispatches the drag's mouse messages
// (WM_MOUSEMOVE, then WM_LBUTTONUP) and whatever else is queued, through the
// thread's message hooks. False for a hidden, child or missing window.
bool DragWindowTo(HWND window, POINT topLeft);

// The monitors of the screen for MonitorFromPoint, MonitorFromWindow and
// GetMonitorInfoW (in screen coordinates); ResetMonitors returns to one
// primary monitor over the desktop.
struct MonitorSpec {
    RECT monitor;
    RECT work;
    bool primary;
};
void SetMonitors(std::vector<MonitorSpec> monitors);
void ResetMonitors();

// The text of a window as GetWindowTextW returns it.
std::u16string WindowText(HWND hwnd);

} // namespace zq::ui
