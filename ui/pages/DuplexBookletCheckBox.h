// Booklet printing changes the margins: the margin texts take them anew.
#pragma once

#include "ui/framework/controls/CheckBox.h"

namespace UIProc {

class CDuplexBookletCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

} // namespace UIProc
