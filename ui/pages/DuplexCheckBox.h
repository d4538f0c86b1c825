// The duplex check box: switches automatic duplex and refits the binding
// edge.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CDuplexCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

} // namespace UIProc
