// The dialog manager: dialogs made from templates, the default dialog
// procedure, modal loops (scripted in this headless system), dialog item
// helpers and keyboard handling of IsDialogMessageW.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WindowSystem.h"

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

#include <algorithm>

namespace zq::ui::detail {
namespace {

// Messages whose answer the dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    // The colour messages have consecutive numbers, so one range covers them; their answers are
    // brush handles, which must reach the sender unchanged.
    return message == WM_INITDIALOG || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) ||
           message == 0x0039 /*WM_COMPAREITEM*/ || message == 0x002E /*WM_VKEYTOITEM*/ ||
           message == 0x002F /*WM_CHARTOITEM*/ || message == 0x0037 /*WM_QUERYDRAGICON*/;
}

// The result may point into name.text, so it is valid only while that object lives unchanged. An
// ordinal is carried in the pointer value itself, as an atom is.
LPCWSTR ClassArgument(const NameOrOrdinal& name, LPCWSTR fallback)
{
    if (name.isOrdinal)
        return MAKEINTRESOURCEW(name.ordinal);
    return name.text.empty() ? fallback : name.text.c_str();
}

// A static control whose title is a number shows that icon or bitmap.
void LoadStaticImage(HWND control, HINSTANCE instance, const DialogItem& item)
{
    // title.ordinal has meaning only because CreateItems calls this for numbered titles alone.
    // Types other than icon and bitmap get no image.
    DWORD type = item.style & SS_TYPEMASK;
    LPCWSTR name = MAKEINTRESOURCEW(item.title.ordinal);
    if (type == SS_ICON)
        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(instance, name)), 0);
    else if (type == SS_BITMAP)
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LoadBitmapW(instance, name)));
}

// Tests the child's own WS_VISIBLE bit rather than whether it can be seen, because the dialog is
// still hidden when this runs.
HWND FirstTabStop(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(child, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            return child;
    }
    return nullptr;
}

// Stops at the first control that cannot be made and leaves the earlier ones in place; the caller
// removes them by destroying the dialog.
bool CreateItems(HWND dialog, const DialogTemplate& t, HINSTANCE instance)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    for (const DialogItem& item : t.items) {
        // A numbered title becomes an empty text here; LoadStaticImage uses the number once the
        // control exists.
        std::u16string title = item.title.isOrdinal ? std::u16string{} : item.title.text;
        LPVOID creation = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
        HWND control = CreateWindowExW(item.exStyle, ClassArgument(item.className, u"Static"), title.c_str(),
                                       item.style | WS_CHILD, ToPixelsX(item.x), ToPixelsY(item.y), ToPixelsX(item.cx),
                                       ToPixelsY(item.cy), dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, creation);
        if (!control)
            return false;
        if (item.title.isOrdinal)
            LoadStaticImage(control, instance, item);
        if (t.style & DS_SETFONT)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

} // namespace

// Builds the dialog hidden, in a fixed order: window, dialog procedure, font, controls,
// WM_INITDIALOG, and only then shows it. The procedure can therefore reach its controls in
// WM_INITDIALOG, and nothing half built is shown. Returns null if a step fails or the procedure
// destroys the dialog.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, std::size_t size, HWND parent, DLGPROC proc,
                              LPARAM param)
{
    std::optional<DialogTemplate> t = ParseDialogTemplate(data, size);
    if (!t)
        return zq::platform::FailWith<HWND>(ERROR_INVALID_DATA, nullptr);
    DWORD style = t->style & ~static_cast<DWORD>(WS_VISIBLE);
    HWND dialog = CreateWindowExW(t->exStyle, ClassArgument(t->className, u"#32770"), t->title.c_str(), style,
                                  ToPixelsX(t->x), ToPixelsY(t->y), ToPixelsX(t->cx), ToPixelsY(t->cy), parent, nullptr,
                                  instance, nullptr);
    if (!dialog)
        return nullptr;
    WindowData* w = Find(dialog);
    // The DWLP_ slots live here, so there must be room before SetWindowLongPtrW stores the
    // procedure. Growing only when too small keeps the larger space of a custom class.
    if (w->extraBytes.size() < 3)
        w->extraBytes.resize(3, 0);
    w->fontFace = t->typeface;
    w->fontPointSize = t->pointSize;
    // Messages sent while the window was being created came before this and never reach the
    // procedure; it can get WM_SETFONT before WM_INITDIALOG.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    // Must come before CreateItems, which asks the dialog for its font with WM_GETFONT and passes
    // it on to each control.
    if (t->style & DS_SETFONT)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(*w)), FALSE);
    if (!CreateItems(dialog, *t, instance)) {
        DestroyWindow(dialog);
        return zq::platform::FailWith<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    }
    HWND first = FirstTabStop(dialog);
    // A nonzero answer asks for the default focus; 0 says the procedure has placed the focus
    // itself. The handler may also have destroyed the control, hence the second check.
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first))
        SetFocus(first);
    if (!IsWindow(dialog))
        return nullptr;
    if (t->style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

// The font the template asks for, at the platform's 96 dots per inch; the
// dialog owns it until it is destroyed.
HFONT DialogFont(WindowData& dialog)
{
    constexpr int kDotsPerInch = 96;
    constexpr int kPointsPerInch = 72;
    // Created once and then reused. A negative height asks for character height rather than cell
    // height: 8 points give MulDiv(8, 96, 72) = 11 after rounding, so -11.
    if (!dialog.ownedFont)
        dialog.ownedFont = CreateFontW(-MulDiv(dialog.fontPointSize, kDotsPerInch, kPointsPerInch), 0, 0, 0, FW_NORMAL,
                                       0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, dialog.fontFace.c_str());
    return dialog.ownedFont;
}

// Runs a modal dialog without ever waiting: the script acts first, then the loop handles what is
// queued. It ends when the dialog ends, the queue runs dry or WM_QUIT arrives. Without a call to
// EndDialog the result is -1 and the last error ERROR_CANCELLED.
INT_PTR RunModal(HWND dialog, HWND parent, const zq::ui::DialogScript& script)
{
    // A parent that was already disabled, perhaps by an outer modal dialog, must stay disabled
    // afterwards.
    bool reenable = parent && IsWindowEnabled(parent);
    if (reenable)
        EnableWindow(parent, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (script && IsWindow(dialog) && !Find(dialog)->dialogEnded)
        script(dialog);
    MSG msg;
    // The order of the tests matters: Find is dereferenced only for a live window, and no message
    // is taken from the queue once the dialog has ended, so the rest stays for the outer loop.
    while (IsWindow(dialog) && !Find(dialog)->dialogEnded && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message has been removed from the queue, so it is posted again for the
            // outer loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageW(dialog, &msg))
            DispatchMessageW(&msg);
    }
    INT_PTR result = -1;
    // Read the result before DestroyWindow below, while the window's data still exists.
    WindowData* w = Find(dialog);
    if (w && w->dialogEnded)
        result = w->dialogResult;
    // The caller sees the last error the dialog left, not that of the clean-up.
    DWORD lastError = GetLastError();
    if (reenable)
        EnableWindow(parent, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    SetLastError(result == -1 ? ERROR_CANCELLED : lastError);
    return result;
}

// Offers each message to the dialog procedure first and falls back to DefDlgProcW when that
// returns 0. For a handled WM_NOTIFY, TRUE only means "handled" and the sender gets
// DWLP_MSGRESULT; for WM_CTLCOLORSTATIC the returned brush goes straight back.
LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
    if (proc) {
        // Clears the answer of an earlier message. A message sent to the same dialog from within
        // the procedure clears the slot too, so a handler should set its answer last, just before
        // returning.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hwnd, message, wParam, lParam);
        if (handled)
            return AnswersDirectly(message) ? handled : (IsWindow(hwnd) ? GetWindowLongPtrW(hwnd, DWLP_MSGRESULT) : 0);
        // The procedure may destroy the dialog even when it returns 0; the default handling must
        // not run on a dead window.
        if (!IsWindow(hwnd))
            return 0;
    }
    return DefDlgProcW(hwnd, message, wParam, lParam);
}

} // namespace zq::ui::detail

using namespace zq::ui::detail;
using zq::platform::FailWith;

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing counts as pressing Cancel. The command is posted, so it runs after this message
        // returns, and its lParam is null if there is no such button.
        PostMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            WindowData* c = Find(child);
            if (c && c->className == u"Button" && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                return MAKELONG(static_cast<WORD>(c->id), DC_HASDEFID);
        }
        return 0;
    }
    case WM_INITDIALOG: return 0;
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM param)
{
    // Only a pointer is known here, so 0 is passed in place of a size; the resource variant passes
    // the real one.
    return CreateDialogFromTemplate(instance, dlgTemplate, 0, parent, proc, param);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    HRSRC res = FindResourceW(instance, templateName, RT_DIALOG);
    if (!res)
        return nullptr;
    return CreateDialogFromTemplate(instance, LockResource(LoadResource(instance, res)), SizeofResource(instance, res),
                                    parent, proc, param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM param)
{
    // Taken before the dialog is made, so that a modal dialog opened during WM_INITDIALOG cannot
    // take this one's script. It is used up even if creation then fails.
    zq::ui::DialogScript script = TakeModalScript(std::nullopt);
    HWND dialog = CreateDialogFromTemplate(instance, dlgTemplate, 0, parent, proc, param);
    if (!dialog)
        return -1;
    return RunModal(dialog, parent, script);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    // The documented answer for an owner that is not a window is 0, not -1.
    if (parent && !IsWindow(parent))
        return FailWith<INT_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    HRSRC res = FindResourceW(instance, templateName, RT_DIALOG);
    if (!res)
        return -1;
    // Stays empty for a template named by a string. A missing template has already returned above,
    // leaving the queued script untouched.
    std::optional<WORD> id;
    if (IS_INTRESOURCE(templateName))
        id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(templateName));
    zq::ui::DialogScript script = TakeModalScript(id);
    HWND dialog = CreateDialogFromTemplate(instance, LockResource(LoadResource(instance, res)),
                                           SizeofResource(instance, res), parent, proc, param);
    if (!dialog)
        return -1;
    return RunModal(dialog, parent, script);
}

// Only marks the dialog as ended and hides it; RunModal destroys it later. The procedure can go on
// using the window after this call, and a second call replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    WindowData* w = Find(dialog);
    if (!w)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    w->dialogEnded = true;
    w->dialogResult = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!Find(dialog) || !rect)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    rect->left = ToPixelsX(rect->left);
    rect->right = ToPixelsX(rect->right);
    rect->top = ToPixelsY(rect->top);
    rect->bottom = ToPixelsY(rect->bottom);
    return TRUE;
}

LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(kDialogBaseUnitX, kDialogBaseUnitY)); }

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int max)
{
    // Done before the lookup, so a missing item leaves an empty string rather than old buffer
    // contents.
    if (text && max > 0)
        text[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextW(item, text, max)) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

// Skips leading spaces, then accepts digits only, with a minus sign in front if isSigned. Anything
// else, trailing spaces included, returns 0 with *translated FALSE, which is how a caller tells
// failure from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    std::u16string text = zq::ui::WindowText(item);
    std::size_t i = text.find_first_not_of(u' ');
    if (i == std::u16string::npos)
        return 0;
    bool negative = isSigned && text[i] == u'-';
    if (negative)
        ++i;
    if (i >= text.size())
        return 0;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return 0;
        value = value * 10 + static_cast<unsigned>(text[i] - u'0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
        // The signed limit is 0x80000000 to let -2147483648 through; the test after the loop
        // rejects the same number without a minus.
        if (value > (isSigned ? 0x80000000ULL : 0xFFFFFFFFULL))
            return 0;
    }
    if (isSigned && !negative && value > 0x7FFFFFFFULL)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back in two's complement: -5 is 4294967291, which the caller casts
    // to int.
    return negative ? static_cast<UINT>(-static_cast<std::int64_t>(value)) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextW(dialog, id, zq::Utf8ToWide(digits).c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Walks ids, not controls, and skips ids without a control. A checkId outside the range unchecks
// the whole group.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!Find(dialog))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    for (int id = firstId; id <= lastId; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessageW(item, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

namespace {

HWND NextTabStop(HWND dialog, HWND from, bool backwards)
{
    WindowData* d = Find(dialog);
    if (!d || d->children.empty())
        return nullptr;
    auto& kids = d->children;
    auto n = static_cast<std::ptrdiff_t>(kids.size());
    auto at = std::find(kids.begin(), kids.end(), from) - kids.begin();
    for (std::ptrdiff_t k = 1; k <= n; ++k) {
        // Wraps at both ends: with four children, going forwards from index 3 gives 4 % 4 = 0, and
        // backwards from 0 gives (-1 % 4 + 4) % 4 = 3. The last step returns to the start, so a
        // sole tab stop keeps the focus.
        std::ptrdiff_t i = ((backwards ? at - k : at + k) % n + n) % n;
        LONG style = GetWindowLongW(kids[static_cast<std::size_t>(i)], GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            return kids[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

// A disabled control blocks its command, but a missing one does not: Escape still sends IDCANCEL,
// with a null lParam, to a dialog without a Cancel button.
void SendCommandFor(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (control && !IsWindowEnabled(control))
        return;
    SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

} // namespace

// TRUE means the message has been dealt with, dispatching included, so the caller must not
// dispatch it again. FALSE means it belongs to a window outside this dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg)
{
    if (!msg || !Find(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message != WM_KEYDOWN) {
        DispatchMessageW(msg);
        return TRUE;
    }
    switch (msg->wParam) {
    case VK_ESCAPE: SendCommandFor(dialog, IDCANCEL); return TRUE;
    case VK_RETURN: {
        LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        // Enter presses the default button, or acts as IDOK when the dialog reports none.
        SendCommandFor(dialog,
                       HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(def)) : IDOK);
        return TRUE;
    }
    case VK_TAB:
        if (HWND next = NextTabStop(dialog, GetFocus(), false))
            SetFocus(next);
        return TRUE;
    default: DispatchMessageW(msg); return TRUE;
    }
}
