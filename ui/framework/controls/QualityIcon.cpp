/*
 * Fetches the quality icon ids and shows the one that QualityIconIndex selects; without settings
 * the icon stays as it was.
 */
#include "ui/framework/controls/QualityIcon.h"

#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {

void CQualityIcon::LoadValue()
{
    if (!HasSettings())
        return;
    std::array<WORD, kQualityIds> ids{};
    GetUIProcManager()->GetQualityIconIds(ids);
    ShowFitted(ids[QualityIconIndex(*this)], true);
}

} // namespace UIProc
