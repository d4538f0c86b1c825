// The duplex combo: one list over automatic duplex, its variants and the
// second duplex function; choosing an entry keeps them and the binding edge
// consistent.
#pragma once

#include "ui/framework/controls/Combo.h"
#include "ui/pages/DuplexEntries.h"

namespace UIProc {

class CDuplexCombo : public CCombo {
public:
    using CCombo::CCombo;

    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int IsValueChanged() override;
    int AdjustState(int state) override;

    const CDuplexEntries& GetEntries() const { return entries_; }

private:
    CDuplexEntries entries_;
};

} // namespace UIProc
