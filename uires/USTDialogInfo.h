// A dialog (or page layout) of the style template with the records of its
// controls, built on first use and owned by the dialog record.
#pragma once

#include <memory>
#include <vector>

#include "uires/USTControlInfo.h"

namespace UIRes {

using USTControlList = std::vector<std::unique_ptr<CUSTControlInfo>>;

class CUSTDialogInfo : public CUSTInfoBase {
public:
    // The control records in child order, built while the list is empty.
    USTControlList& GetControls();
    // Empties the list and appends a record per Control child; a record
    // that cannot be made is left out.
    void BuildControls();

private:
    USTControlList controls_;
};

} // namespace UIRes
