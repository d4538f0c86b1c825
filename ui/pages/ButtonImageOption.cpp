/*
 * Greys the button out while the Lock item reads 1, leaving a state the base class already made
 * hidden or disabled.
 */
#include "ui/pages/ButtonImageOption.h"

#include "ui/pages/LayoutRules.h"

namespace UIProc {

int CButtonImageOption::AdjustState(int state)
{
    constexpr int kHidden = 1;
    constexpr int kDisabled = 2;
    state = CButton::AdjustState(state);
    if (state != kHidden && state != kDisabled && ItemValue(GetDataManager(), LayoutFid::Lock) == 1)
        return kDisabled;
    return state;
}

} // namespace UIProc
