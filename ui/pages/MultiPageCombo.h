// The page-layout combo: pages per sheet (function 20) and poster (function
// 23) in one list, with one off entry at the front that stands for both.
#pragma once

#include <vector>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

struct MultiPageEntry {
    DWORD functionId = 0;
    DWORD eid = 0;
    DWORD nameId = 0;
};

class CMultiPageCombo : public CCombo {
public:
    using CCombo::CCombo;

    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override;
    int AdjustState(int state) override;
    DWORD GetElementID() override;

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

    std::vector<MultiPageEntry> entries_;
    bool fallback_ = false;
};

} // namespace UIProc
