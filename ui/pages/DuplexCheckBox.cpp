#include "ui/pages/DuplexCheckBox.h"

#include "ui/pages/LayoutRules.h"

namespace UIProc {

int CDuplexCheckBox::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    const DWORD before = ItemValue(data, LayoutFid::Duplex);
    const int stored = CCheckBox::StoreValue(mode, messages, optionA, optionB, extra);
    if (!stored)
        return stored;
    // The box prints both sides or one: a booklet is neither left behind
    // when two-sided printing goes off nor brought back when it comes on.
    const DWORD after = ItemValue(data, LayoutFid::Duplex);
    if ((before == 0) != (after == 0))
        SwitchBookletOff(data, mode, messages, optionA, optionB, extra);
    RefitBindingEdge(data, kBindingRuleLongEdge);
    return stored;
}

} // namespace UIProc
