#include "ui/pages/DuplexCheckBox.h"

#include "ui/pages/LayoutRules.h"

namespace UIProc {

int CDuplexCheckBox::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    const int stored = CCheckBox::StoreValue(mode, messages, optionA, optionB, extra);
    if (stored)
        RefitBindingEdge(GetDataManager(), kBindingRuleLongEdge);
    return stored;
}

} // namespace UIProc
