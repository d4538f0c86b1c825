// The two thread hooks of the current-settings popup: one makes the popup
// follow the property sheet while the sheet is dragged, the other gives the
// popup the dialog keyboard and keeps Escape from closing anything. Sheets on
// several threads of a process each have their own entry in the process-wide
// tables; a thread claims a free entry with one atomic exchange of the thread
// id, so two threads never take the same entry, and from then on only that
// thread touches it.
#pragma once

#include <array>
#include <atomic>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHooks.h"

namespace UIProc {

inline constexpr std::size_t kCurrentSettingsHookEntries = 16;
// The popup's request to place itself beside the sheet again.
inline constexpr WPARAM kPlaceBesideSheet = 1;

struct SCurrentSettingsHookEntry {
    std::atomic<DWORD> threadId{0}; // 0: free
    std::atomic<HWND> popup{nullptr};
    std::atomic<HHOOK> hook{nullptr};
    std::atomic<int> escapeCommand{0};
};

class CCurrentSettingsHookTable {
public:
    // The thread's entry; else a free entry claimed for the thread; null
    // when all entries belong to other threads.
    SCurrentSettingsHookEntry* Claim(DWORD threadId);
    // The thread's entry, null without one.
    SCurrentSettingsHookEntry* Find(DWORD threadId);
    // Clears the entry and frees it for any thread.
    static void Release(SCurrentSettingsHookEntry& entry);

private:
    std::array<SCurrentSettingsHookEntry, kCurrentSettingsHookEntries> entries_;
};

CCurrentSettingsHookTable& CurrentSettingsMouseHookTable();
CCurrentSettingsHookTable& CurrentSettingsKeyHookTable();

LRESULT CurrentSettingsMouseHook(int code, WPARAM wParam, LPARAM lParam);
LRESULT CurrentSettingsKeyHook(int code, WPARAM wParam, LPARAM lParam);

// Both hooks for the calling thread; a full table leaves its hook out.
void InstallCurrentSettingsHooks(HWND popup, int escapeCommand, HINSTANCE module);
// Unhooks and frees the calling thread's entries.
void RemoveCurrentSettingsHooks();

} // namespace UIProc
