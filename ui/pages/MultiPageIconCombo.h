// The page-layout combo on an extended combo box: the same list as the
// plain one, each entry with its picture of the layout.
#pragma once

#include "ui/pages/EntryIconComboEx.h"
#include "ui/pages/MultiPageEntries.h"

namespace UIProc {

class CMultiPageIconCombo : public CEntryIconComboEx {
public:
    CMultiPageIconCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override;
    int AdjustState(int state) override;
    DWORD GetElementID() override;

    const std::vector<MultiPageEntry>& Entries() const { return entries_.Entries(); }
    // The icons of the entry; zeros for an entry without a picture.
    static SEntryImage ImageOf(const MultiPageEntry& entry);

protected:
    std::vector<SEntryImage> ItemImages() override;

private:
    CMultiPageEntries entries_;
};

} // namespace UIProc
