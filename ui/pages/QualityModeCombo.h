// The print-quality mode combo. The custom quality (element 0) is named by
// the quality-name table and set in its own dialog: choosing it opens that
// dialog every time, and a cancelled dialog stores nothing.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/controls/Combo.h"
#include "ui/pages/QualityModeBase.h"

namespace UIProc {

class CQualityModeCombo : public CQualityModeBase<CCombo> {
public:
    using CQualityModeBase<CCombo>::CQualityModeBase;

    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

protected:
    // A field of the quality-name table the product lines fill.
    WORD QualityNameField(std::size_t field);

private:
    DWORD SelectionFor(bool customSelectable);
};

// The ink line's variant: messages held back for the conditional switch
// show only when automatic duplex is on and the store changed the quality.
class CQualityModeComboInternalCIJ : public CQualityModeCombo {
public:
    using CQualityModeCombo::CQualityModeCombo;

    int OnSelChange() override;
};

} // namespace UIProc
