// The page-layout list both page-layout combos show: pages per sheet
// (function 20) and poster (function 23) in one list, with one off entry at
// the front that stands for both, and what choosing an entry writes.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class CCombo;

struct MultiPageEntry {
    DWORD functionId = 0;
    DWORD eid = 0;
    DWORD nameId = 0;
};

class CMultiPageEntries {
public:
    explicit CMultiPageEntries(CCombo& combo) : combo_(combo) {}

    // Rebuilds the entries, refills the combo when its items differ and
    // selects the current setting.
    void Load();
    int Store(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra);
    int IsValueChanged();
    int AdjustState(int state);
    DWORD GetElementID();

    // Item i of the combo shows entry i.
    const std::vector<MultiPageEntry>& Entries() const { return entries_; }

private:
    struct SListed {
        DWORD count = 0;     // selectable elements listed
        bool hasOff = false; // an enabled element 0 among them
        bool listed = false; // the function was listed at all
    };
    SListed AppendFunction(DWORD functionId, MultiPageEntry& off);
    bool ItemsMatch();
    void SelectCurrent();
    // Null for a selection outside the entry list.
    const MultiPageEntry* SelectedEntry();

    CCombo& combo_;
    std::vector<MultiPageEntry> entries_;
    bool fallback_ = false;
};

} // namespace UIProc
