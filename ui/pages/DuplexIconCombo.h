// The duplex combo on an extended combo box: the same list as the plain
// one, the off entry and the two automatic-duplex variants with pictures.
#pragma once

#include "ui/pages/DuplexEntries.h"
#include "ui/pages/EntryIconComboEx.h"

namespace UIProc {

class CDuplexIconCombo : public CEntryIconComboEx {
public:
    using CEntryIconComboEx::CEntryIconComboEx;

    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override;
    int AdjustState(int state) override;

    const CDuplexEntries& GetEntries() const { return entries_; }
    // The icons of the entry; zeros for an entry without a picture.
    static SEntryImage ImageOf(const DuplexEntry& entry);

protected:
    std::vector<SEntryImage> ItemImages() override;

private:
    CDuplexEntries entries_;
};

} // namespace UIProc
