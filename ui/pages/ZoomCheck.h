// The zoom check box of the reduce-or-enlarge feature: switched off, it
// gives the output paper size back to the paper size where the paper's rule
// asks for it (else tells the user), and resets the output paper size.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CZoomCheck : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

} // namespace UIProc
