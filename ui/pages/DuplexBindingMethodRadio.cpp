/*
 * Clears only the check mark while the binding switch is 0; the stored method is not written.
 */
#include "ui/pages/DuplexBindingMethodRadio.h"

#include "ui/pages/LayoutRules.h"

namespace UIProc {

void CDuplexBindingMethodRadio::LoadValue()
{
    if (ItemValue(GetDataManager(), LayoutFid::BindingSwitch) != 0) {
        CRadio::LoadValue();
        return;
    }
    SendMessageW(GetHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
}

} // namespace UIProc
