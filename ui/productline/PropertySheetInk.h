// The ink line's property-sheet page: before the settings are applied it
// compares the job's paper with the paper the printer reports and lets the
// user take the printer's paper over, look at it, or go back to the page.
#pragma once

#include "ui/framework/PropertySheetCommon.h"

namespace UIProc {

class CPropertySheetInk : public CPropertySheetCommon {
public:
    using CPropertySheetCommon::CPropertySheetCommon;
    ~CPropertySheetInk() override;

    int OnApply(NMHDR* header) override;

private:
    // The apply is refused and the sheet stays on this page.
    int RefuseApply();
};

} // namespace UIProc
