/*
 * Takes the count's value and minimum from the settings engine but its maximum from another
 * setting through GetMax, so range and text length follow that setting.
 */
#include "ui/pages/SlipSheetSpinText.h"

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/JobControlIds.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {

int CSlipSheetSpinText::GetMax()
{
    if (!GetUIProcManager())
        return CSpinText::GetMax();
    return static_cast<int>(ItemValue(GetDataManager(), JobFid::SlipSheetLimit));
}

void CSlipSheetSpinText::LoadValue()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    LONG value = 0;
    LONG minimum = 0;
    if (!engine || engine->GetIntValue(GetFid(), &value, &minimum, nullptr, 0) < 0)
        return;
    const int upper = GetMax();
    SetRange(minimum, upper);
    // A negative minimum needs one more place for the sign: an upper bound of 99 then allows 3
    // characters.
    SetMaximumLength(DigitCount(upper) + (minimum < 0 ? 1 : 0));
    SetPos(value);
}

} // namespace UIProc
