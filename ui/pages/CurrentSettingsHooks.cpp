/*
 * Keeps two process-wide tables of per-thread entries, one for each WH_GETMESSAGE hook, and
 * installs, runs and removes those hooks for the calling thread. A hook procedure gets no context
 * argument, so it looks up its entry by the current thread id and takes the popup, the hook handle
 * and the Escape command from there. Installing and removing must therefore happen on the thread
 * that pumps the popup's messages.
 */
#include "ui/pages/CurrentSettingsHooks.h"

#include "platform/Handles.h"

namespace UIProc {
namespace {

constexpr UINT kFirstKeyMessage = WM_KEYDOWN;
constexpr UINT kLastKeyMessage = WM_UNICHAR;

void Swallow(MSG& msg)
{
    msg.message = WM_NULL;
    msg.wParam = 0;
    msg.lParam = 0;
}

// A repeated call on one thread finds the entry it already has, replaces the popup and keeps the
// existing hook, so no second hook is stacked on the first.
HHOOK Install(CCurrentSettingsHookTable& table, HOOKPROC proc, HWND popup, HINSTANCE module)
{
    SCurrentSettingsHookEntry* entry = table.Claim(GetCurrentThreadId());
    if (!entry)
        return nullptr;
    entry->popup = popup;
    if (!entry->hook.load())
        entry->hook = SetWindowsHookExW(WH_GETMESSAGE, proc, module, GetCurrentThreadId());
    if (!entry->hook.load()) {
        CCurrentSettingsHookTable::Release(*entry); // an entry without a hook would stay taken
        return nullptr;
    }
    return entry->hook;
}

void Remove(CCurrentSettingsHookTable& table)
{
    SCurrentSettingsHookEntry* entry = table.Find(GetCurrentThreadId());
    if (!entry || !entry->hook.load())
        return;
    UnhookWindowsHookEx(entry->hook);
    CCurrentSettingsHookTable::Release(*entry);
}

} // namespace

SCurrentSettingsHookEntry* CCurrentSettingsHookTable::Find(DWORD threadId)
{
    for (SCurrentSettingsHookEntry& entry : entries_)
        if (entry.threadId.load() == threadId)
            return &entry;
    return nullptr;
}

SCurrentSettingsHookEntry* CCurrentSettingsHookTable::Claim(DWORD threadId)
{
    // 0 marks a free entry, so Find(0) would return an entry nobody has claimed.
    if (threadId == 0)
        return nullptr;
    if (SCurrentSettingsHookEntry* own = Find(threadId))
        return own;
    for (SCurrentSettingsHookEntry& entry : entries_) {
        // A failed exchange writes the owner's id into expected. It is reset to 0 for each entry,
        // or the next free entry would look taken.
        DWORD expected = 0;
        if (entry.threadId.compare_exchange_strong(expected, threadId))
            return &entry;
    }
    return nullptr;
}

void CCurrentSettingsHookTable::Release(SCurrentSettingsHookEntry& entry)
{
    entry.hook = nullptr;
    entry.popup = nullptr;
    entry.escapeCommand = 0;
    entry.threadId = 0; // last: the entry is free only once it is clear
}

CCurrentSettingsHookTable& CurrentSettingsMouseHookTable()
{
    static CCurrentSettingsHookTable table;
    return table;
}

CCurrentSettingsHookTable& CurrentSettingsKeyHookTable()
{
    static CCurrentSettingsHookTable table;
    return table;
}

LRESULT CurrentSettingsMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    SCurrentSettingsHookEntry* entry = CurrentSettingsMouseHookTable().Find(GetCurrentThreadId());
    if (!entry)
        return 0;
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && msg && (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONUP))
        PostMessageW(entry->popup, WM_USER, kPlaceBesideSheet, 0);
    return CallNextHookEx(entry->hook, code, wParam, lParam);
}

LRESULT CurrentSettingsKeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    SCurrentSettingsHookEntry* entry = CurrentSettingsKeyHookTable().Find(GetCurrentThreadId());
    if (!entry)
        return 0;
    auto* msg = reinterpret_cast<MSG*>(lParam);
    const HWND popup = entry->popup;
    // PM_REMOVE limits the work to messages really leaving the queue; a message only peeked at
    // comes by again and would be handled twice.
    if (code >= 0 && msg && wParam == PM_REMOVE && msg->message >= kFirstKeyMessage &&
        msg->message <= kLastKeyMessage) {
        if (msg->wParam == VK_ESCAPE && GetForegroundWindow() == popup) {
            PostMessageW(popup, WM_COMMAND, static_cast<WPARAM>(entry->escapeCommand.load()), 0);
            // A hook of this kind cannot drop a message, only change it. As WM_NULL it still
            // reaches the loop but does nothing there, so the sheet does not handle the key again.
            Swallow(*msg);
        } else if (IsDialogMessageW(popup, msg)) {
            Swallow(*msg);
        }
    }
    return CallNextHookEx(entry->hook, code, wParam, lParam);
}

void InstallCurrentSettingsHooks(HWND popup, int escapeCommand, HINSTANCE module)
{
    Install(CurrentSettingsMouseHookTable(), CurrentSettingsMouseHook, popup, module);
    if (Install(CurrentSettingsKeyHookTable(), CurrentSettingsKeyHook, popup, module))
        CurrentSettingsKeyHookTable().Find(GetCurrentThreadId())->escapeCommand = escapeCommand;
}

void RemoveCurrentSettingsHooks()
{
    Remove(CurrentSettingsMouseHookTable());
    Remove(CurrentSettingsKeyHookTable());
}

} // namespace UIProc
