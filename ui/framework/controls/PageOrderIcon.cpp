/*
 * Asks PageOrderIconId for the icon id on each load and passes the result straight to ShowFitted.
 */
#include "ui/framework/controls/PageOrderIcon.h"

#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {

void CPageOrderIcon::LoadValue() { ShowFitted(PageOrderIconId(*this), false); }

} // namespace UIProc
