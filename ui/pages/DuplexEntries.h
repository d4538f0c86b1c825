// The duplex list both duplex combos show: automatic duplex (function 26)
// with its variants (function 117) and the second duplex function (202),
// merged into one list of entries with an off entry at the front, and what
// choosing an entry writes.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class CComCtrl;
class CCombo;

struct DuplexEntry {
    DWORD functionId = 0;
    DWORD elementId = 0;
    DWORD variant = 0;
    DWORD nameId = 0;
};

class CDuplexEntries {
public:
    // Rebuilds the entries from the current settings.
    void Build(CComCtrl& control);
    // Rebuilds the entries, refills the combo when its items differ and
    // selects the current setting.
    void Load(CCombo& combo);
    // 1 when the entry may be listed.
    static int IsDuplexEntryAllowed(CComCtrl& control, DWORD functionId, DWORD elementId, DWORD variant);
    // The entry that stands for the current settings; 0 when nothing
    // matches (and for an empty list).
    int FindSelection(CComCtrl& control) const;
    int IsValueChanged(CComCtrl& control, int index) const;
    // Sets the duplex functions with the caller's dependency mode and
    // options, so that the engine follows the choice (the duplex variant)
    // as it does for every other control.
    int Store(CComCtrl& control, int index, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
              DWORD extra);

    const std::vector<DuplexEntry>& Entries() const { return entries_; }
    // Null outside the array.
    const DuplexEntry* At(int index) const;
    DWORD SpecialMode() const { return specialMode_; }

private:
    void AddAutomaticEntries(CComCtrl& control, const std::vector<DWORD>& variants, bool* wantsOff);
    std::vector<DuplexEntry> entries_;
    DWORD specialMode_ = 0;
};

// The control's state for the duplex functions: hidden, disabled or the
// given state (both duplex combos).
int AdjustDuplexState(CComCtrl& control, int state, int itemCount);

} // namespace UIProc
