// The page-layout combo: pages per sheet (function 20) and poster (function
// 23) in one list, with one off entry at the front that stands for both.
#pragma once

#include <vector>

#include "ui/framework/controls/Combo.h"
#include "ui/pages/MultiPageEntries.h"

namespace UIProc {

class CMultiPageCombo : public CCombo {
public:
    CMultiPageCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
        : CCombo(dialog, node, package), entries_(*this)
    {
    }

    void LoadValue() override { entries_.Load(); }
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override
    {
        return entries_.Store(mode, messages, optionA, optionB, extra);
    }
    int IsValueChanged() override { return entries_.IsValueChanged(); }
    int AdjustState(int state) override { return entries_.AdjustState(state); }
    DWORD GetElementID() override { return entries_.GetElementID(); }

    const std::vector<MultiPageEntry>& Entries() const { return entries_.Entries(); }

private:
    CMultiPageEntries entries_;
};

} // namespace UIProc
