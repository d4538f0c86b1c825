/*
 * Chooses two decimals for inches or one for millimetres before the base class loads the margin's
 * range.
 */
#include "ui/pages/DuplexBindingMarginRange.h"

#include "ui/pages/LayoutRules.h"

namespace UIProc {

void CDuplexBindingMarginRange::LoadValue()
{
    constexpr int kInchDecimals = 2;
    constexpr int kMmDecimals = 1;
    SetDecimals(ItemValue(GetDataManager(), LayoutFid::MarginUnit) == 1 ? kInchDecimals : kMmDecimals);
    CStaticRange::LoadValue();
}

} // namespace UIProc
