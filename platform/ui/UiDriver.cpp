// User actions for tests and the scripts that stand in for the user of modal
// dialogs and message boxes.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/ListItems.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <span>

namespace zq::ui {
namespace {

// Plays the part of the user for windows, dialogs and message boxes. The action functions check
// that the control can take the action, then send the messages and parent notifications in the
// order a user would cause them, and the program's handlers run before the action returns. The
// rest keeps scripts and answers in one Scripts object under one lock: the Set and Queue functions
// fill it, and the Take functions and MessageBoxW draw on it when a dialog or box opens. Scripts
// and answers must therefore be registered before the call that opens the window.
struct Scripts {
    std::mutex lock;
    std::map<WORD, DialogScript> byTemplate;
    std::deque<DialogScript> modalQueue;
    std::deque<DialogScript> sheetQueue;
    std::deque<int> boxAnswers;
    std::vector<MessageBoxRecord> boxes;
};

Scripts& TheScripts()
{
    // Made on first use and not destroyed at exit, so code that runs while other statics are torn
    // down can still use it.
    static Scripts* s = new Scripts;
    return *s;
}

bool IsClass(HWND hwnd, std::u16string_view className)
{
    detail::WindowData* w = detail::Find(hwnd);
    return w && w->className == className;
}

// A user can reach a control only when it and its parents are visible and enabled.
bool Reachable(HWND hwnd) { return IsWindow(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

int DefaultAnswer(UINT type)
{
    // The mask drops the icon and default-button bits: MB_YESNO with MB_ICONWARNING is 0x34, which
    // leaves 4, MB_YESNO, and answers IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

// A box returns one of its own buttons: an answer it has no button for
// presses the button that means the same, OK and Yes going ahead, Cancel and
// No holding back; a box of OK alone answers OK whatever the answer (its
// Escape presses OK too).
int ButtonFor(UINT type, int answer)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_OKCANCEL:
        if (answer == IDYES)
            return IDOK;
        return answer == IDNO ? IDCANCEL : answer;
    case MB_YESNO:
        if (answer == IDOK)
            return IDYES;
        return answer == IDCANCEL ? IDNO : answer;
    case MB_YESNOCANCEL: return answer == IDOK ? IDYES : answer;
    // Other box types hand the answer back unchanged, so the one queued must be a button they
    // have.
    default: return answer;
    }
}

} // namespace

void SetDialogScript(WORD templateId, DialogScript script)
{
    std::lock_guard guard(TheScripts().lock);
    // A second script for the same template replaces the first. It stays for every later opening
    // until ClearScripts, unlike the queued scripts, which serve once.
    TheScripts().byTemplate[templateId] = std::move(script);
}

void QueueModalScript(DialogScript script)
{
    std::lock_guard guard(TheScripts().lock);
    TheScripts().modalQueue.push_back(std::move(script));
}

void QueuePropertySheetScript(DialogScript script)
{
    std::lock_guard guard(TheScripts().lock);
    TheScripts().sheetQueue.push_back(std::move(script));
}

void ClearScripts()
{
    // Message box answers and records are left alone; ClearMessageBoxes drops those.
    std::lock_guard guard(TheScripts().lock);
    TheScripts().byTemplate.clear();
    TheScripts().modalQueue.clear();
    TheScripts().sheetQueue.clear();
}

void QueueMessageBoxAnswer(int answer)
{
    std::lock_guard guard(TheScripts().lock);
    TheScripts().boxAnswers.push_back(answer);
}

bool TakeMessageBoxAnswer(int& answer)
{
    std::lock_guard guard(TheScripts().lock);
    // On false the caller's answer is left as it was. A queued answer is handed over as it stands,
    // without the mapping to the box's buttons that MessageBoxW does.
    if (TheScripts().boxAnswers.empty())
        return false;
    answer = TheScripts().boxAnswers.front();
    TheScripts().boxAnswers.pop_front();
    return true;
}

// The reference is to the live list: boxes shown later appear in it, and adding them can
// invalidate references to its records.
const std::vector<MessageBoxRecord>& ShownMessageBoxes() { return TheScripts().boxes; }

void RecordMessageBox(MessageBoxRecord record)
{
    std::lock_guard guard(TheScripts().lock);
    TheScripts().boxes.push_back(std::move(record));
}

void ClearMessageBoxes()
{
    std::lock_guard guard(TheScripts().lock);
    TheScripts().boxes.clear();
    // Unused answers go too, so none is left to answer a later box.
    TheScripts().boxAnswers.clear();
}

std::u16string WindowText(HWND hwnd)
{
    int length = GetWindowTextLengthW(hwnd);
    // One unit more than the length, for the terminator GetWindowTextW writes; the resize then
    // drops it. A text of 5 units uses a buffer of 6 and ends at 5.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    int copied = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

bool ClickButton(HWND button)
{
    if (!Reachable(button) || !IsClass(button, u"Button"))
        return false;
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // The handlers of the press may destroy the button, so the release is sent only if it still
    // exists. The click counts as done either way.
    if (IsWindow(button))
        SendMessageW(button, WM_LBUTTONUP, 0, 0);
    return true;
}

bool FocusControl(HWND control)
{
    if (!Reachable(control))
        return false;
    SetFocus(control);
    return true;
}

// A click into the field, then the keys: with `replaceAll` the user first
// selects the whole text so that typing replaces it; otherwise the click
// leaves the caret at the end of the text.
enum class TypeMode { AtEnd, Replace, AtCaret };

bool TypeInto(HWND edit, std::u16string_view text, TypeMode mode)
{
    if (!Reachable(edit) || !IsClass(edit, u"Edit"))
        return false;
    // A click could move the caret, so this mode only sets the focus.
    if (mode == TypeMode::AtCaret) {
        SetFocus(edit);
    } else {
        SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(edit, WM_LBUTTONUP, 0, 0);
    }
    if (mode == TypeMode::Replace)
        SendMessageW(edit, EM_SETSEL, 0, -1);
    else if (mode == TypeMode::AtEnd)
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-2), -1);
    // Deleting the selection first makes replacing with an empty text clear the field, as no typed
    // character would do it. An empty field gets no backspace.
    if (mode == TypeMode::Replace && GetWindowTextLengthW(edit) > 0)
        SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    // One WM_CHAR for each UTF-16 unit, so a character outside the basic plane arrives as two
    // messages.
    for (WCHAR c : text)
        SendMessageW(edit, WM_CHAR, c, 1);
    return true;
}

bool TypeText(HWND edit, std::u16string_view text) { return TypeInto(edit, text, TypeMode::AtEnd); }

bool ReplaceText(HWND edit, std::u16string_view text) { return TypeInto(edit, text, TypeMode::Replace); }

bool TypeAtCaret(HWND edit, std::u16string_view text) { return TypeInto(edit, text, TypeMode::AtCaret); }

// F1: the help request of the window with the focus.
void AskForHelp(HWND target)
{
    HELPINFO info{};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(target);
    info.hItemHandle = target;
    GetCursorPos(&info.MousePos);
    SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

bool PressKey(HWND dialog, WORD virtualKey)
{
    if (!IsWindow(dialog))
        return false;
    HWND focus = GetFocus();
    // The focus counts only when it lies inside this dialog; otherwise the key goes to the dialog
    // itself.
    HWND target = focus && IsChild(dialog, focus) ? focus : dialog;
    if (virtualKey == VK_F1) {
        AskForHelp(target);
        return true;
    }
    MSG msg{target, WM_KEYDOWN, virtualKey, 1, 0, POINT{0, 0}};
    // The dialog's keyboard handling comes first, for keys such as Tab, Enter and Escape. Only a
    // key it does not take is dispatched, so none is handled twice.
    if (!IsDialogMessageW(dialog, &msg))
        DispatchMessageW(&msg);
    return true;
}

// The sequence of a mouse choice in an open drop-down list.
bool SelectComboItem(HWND combo, int index)
{
    if (!Reachable(combo) || !(IsClass(combo, u"ComboBox") || IsClass(combo, WC_COMBOBOXEXW)))
        return false;
    if (index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0))
        return false;
    SetFocus(combo);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Must be read before CB_SETCURSEL overwrites it. That message does not tell the parent of a
    // change, so the notifications are sent here: choosing the item already current gives
    // CBN_SELENDOK and closes the list, but sends no CBN_SELCHANGE.
    bool changed = SendMessageW(combo, CB_GETCURSEL, 0, 0) != index;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    detail::NotifyParentCommand(combo, CBN_SELENDOK);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    if (changed)
        detail::NotifyParentCommand(combo, CBN_SELCHANGE);
    return true;
}

bool HoverComboItem(HWND combo, int index)
{
    if (!Reachable(combo) || !(IsClass(combo, u"ComboBox") || IsClass(combo, WC_COMBOBOXEXW)))
        return false;
    if (index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0))
        return false;
    // A list that is already down is left as it is, so the parent does not hear of a second
    // opening.
    if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
        SetFocus(combo);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    }
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (!GetComboBoxInfo(combo, &info) || !info.hwndList)
        return false;
    const auto height = static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Aims at the middle of the item's row: with a height of 16, item 3 covers 48 to 63 and the
    // point is at 56.
    return RestMouse(info.hwndList, POINT{2, index * height + height / 2});
}

bool CloseComboList(HWND combo)
{
    if (!Reachable(combo) || !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
        return false;
    // Sent while the list is still down, before the message that closes it; the selection is not
    // touched.
    detail::NotifyParentCommand(combo, CBN_SELENDCANCEL);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return true;
}

bool SelectListItem(HWND list, int index)
{
    if (!Reachable(list) || !IsClass(list, u"ListBox"))
        return false;
    if (index < 0 || index >= SendMessageW(list, LB_GETCOUNT, 0, 0))
        return false;
    SetFocus(list);
    // A click makes the item the current one; in a multiple-selection box
    // it also turns the item's selection over.
    if (detail::KeepsSeveralSelected(list)) {
        // Compared with zero because LB_GETSEL answers LB_ERR, which is negative, on failure.
        const bool selected = SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
        // LB_SETSEL takes the new state in wParam and the index in lParam, the other way round
        // from the messages around it.
        SendMessageW(list, LB_SETSEL, selected ? FALSE : TRUE, static_cast<LPARAM>(index));
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Only a list with LBS_NOTIFY tells its parent. The notification is sent even when the item
    // was already the current one.
    if (GetWindowLongW(list, GWL_STYLE) & LBS_NOTIFY)
        detail::NotifyParentCommand(list, LBN_SELCHANGE);
    return true;
}

// Dragging the thumb: every step of the drag is a TB_THUMBTRACK, the release
// a TB_THUMBPOSITION, then TB_ENDTRACK.
bool MoveTrackbar(HWND trackbar, LONG position) { return DragTrackbar(trackbar, std::span<const LONG>(&position, 1)); }

// Each position passed is one TB_THUMBTRACK, as the thumb passes it; the
// thumb is let go at the last one.
bool DragTrackbar(HWND trackbar, std::span<const LONG> positions)
{
    if (!Reachable(trackbar) || !IsClass(trackbar, TRACKBAR_CLASSW) || positions.empty())
        return false;
    SetFocus(trackbar);
    LONG lo = static_cast<LONG>(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0));
    LONG hi = static_cast<LONG>(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0));
    // The style decides which scroll message the parent hears; the trackbar's handle in lParam
    // tells it which control moved.
    UINT scroll = (GetWindowLongW(trackbar, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    HWND parent = GetParent(trackbar);
    auto lp = reinterpret_cast<LPARAM>(trackbar);
    LONG position = lo;
    for (LONG wanted : positions) {
        // With a range of 0 to 100, the positions 30 and 150 give tracks at 30 and 100, then
        // TB_THUMBPOSITION at 100 and TB_ENDTRACK.
        position = std::clamp(wanted, lo, std::max(lo, hi));
        // Set before the parent is told, so a handler that asks with TBM_GETPOS gets the new
        // position. The scroll message itself carries only its low 16 bits.
        SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
        SendMessageW(parent, scroll, MAKELONG(TB_THUMBTRACK, static_cast<WORD>(position)), lp);
    }
    SendMessageW(parent, scroll, MAKELONG(TB_THUMBPOSITION, static_cast<WORD>(position)), lp);
    SendMessageW(parent, scroll, MAKELONG(TB_ENDTRACK, 0), lp);
    return true;
}

bool ClickListViewItem(HWND listView, int index, bool doubleClick, bool rightButton)
{
    if (!Reachable(listView) || !IsClass(listView, WC_LISTVIEWW))
        return false;
    // The index is not checked here; the result of the list view's own click handling is passed
    // on.
    return detail::ListViewUserClick(listView, index, doubleClick, rightButton);
}

bool PressListViewKey(HWND listView, WORD virtualKey)
{
    if (!Reachable(listView) || !IsClass(listView, WC_LISTVIEWW))
        return false;
    SetFocus(listView);
    detail::ListViewUserKey(listView, virtualKey);
    return true;
}

std::optional<std::u16string> HoverTool(HWND tooltip, HWND toolWindow, UINT_PTR toolId)
{
    // The tooltip need not be visible or enabled, since its window is hidden while no tip shows.
    if (!IsClass(tooltip, TOOLTIPS_CLASSW))
        return std::nullopt;
    return detail::TooltipUserHover(tooltip, toolWindow, toolId);
}

bool ClickUpDown(HWND updown, bool up)
{
    if (!Reachable(updown) || !IsClass(updown, UPDOWN_CLASSW))
        return false;
    detail::UpDownUserStep(updown, up ? 1 : -1);
    return true;
}

} // namespace zq::ui

namespace zq::ui::detail {

zq::ui::DialogScript TakeModalScript(std::optional<WORD> templateId)
{
    auto& s = zq::ui::TheScripts();
    std::lock_guard guard(s.lock);
    // A script registered for the template wins and is copied, so it stays for the next opening.
    // Without one, the next queued script is moved out and used up. The caller runs the script
    // after the lock is released, so it may queue more scripts or open message boxes itself. With
    // nothing registered the result is an empty function, which must be tested before it is
    // called.
    if (templateId) {
        auto it = s.byTemplate.find(*templateId);
        if (it != s.byTemplate.end())
            return it->second;
    }
    if (s.modalQueue.empty())
        return {};
    zq::ui::DialogScript script = std::move(s.modalQueue.front());
    s.modalQueue.pop_front();
    return script;
}

zq::ui::DialogScript TakePropertySheetScript()
{
    auto& s = zq::ui::TheScripts();
    std::lock_guard guard(s.lock);
    // Sheets have their own queue, so a script meant for a modal dialog is not used up here.
    if (s.sheetQueue.empty())
        return {};
    zq::ui::DialogScript script = std::move(s.sheetQueue.front());
    s.sheetQueue.pop_front();
    return script;
}

} // namespace zq::ui::detail

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    auto& s = zq::ui::TheScripts();
    // Held to the end, so the answer taken and the record added stay in step across threads. The
    // queue is read directly because TakeMessageBoxAnswer would lock the same non-recursive mutex
    // again.
    std::lock_guard guard(s.lock);
    int answer = zq::ui::DefaultAnswer(type);
    if (!s.boxAnswers.empty()) {
        // The answer is mapped to a button of this box before it is recorded and returned: a
        // queued IDCANCEL becomes IDNO in an MB_YESNO box.
        answer = zq::ui::ButtonFor(type, s.boxAnswers.front());
        s.boxAnswers.pop_front();
    }
    // A null caption is recorded as "Error", the title Windows gives such a box.
    s.boxes.push_back({owner, zq::ui::detail::TextFrom(text),
                       caption ? zq::ui::detail::TextFrom(caption) : std::u16string(u"Error"), type, answer});
    return answer;
}

BOOL MessageBeep(UINT) { return TRUE; }

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    // The caller must set dwSize to the exact size of the structure; a null pointer or another
    // size fails.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    return TRUE;
}
