/*
 * Works out the page-order picture afresh at each load and passes it to ShowFitted.
 */
#include "ui/framework/controls/CollateIcon.h"

#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {

void CCollateIcon::LoadValue() { ShowFitted(PageOrderIconId(*this), true); }

} // namespace UIProc
