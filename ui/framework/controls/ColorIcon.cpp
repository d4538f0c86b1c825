/*
 * Picks the colour or monochrome picture from the colour setting, and supplies a fit scale that is
 * kept in the UI manager.
 */
#include "ui/framework/controls/ColorIcon.h"

#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {
namespace {

constexpr UINT kColorImage = 6952;
constexpr UINT kMonochromeImage = 6953;

} // namespace

void CColorIcon::LoadValue()
{
    if (!GetUIProcManager())
        return;
    SetIcon(Value(Item::Color) == kColorOn ? kColorImage : kMonochromeImage);
}

double CColorIcon::GetIconScale()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!manager)
        return 1.0;
    // A shared scale above 1 wins. Otherwise an own scale of, say, 1.6 is stored, and the next
    // call returns it without computing again.
    if (manager->GetImageScale() > 1.0)
        return manager->GetImageScale();
    const double own = ComputeOwnScale();
    if (own > 1.0)
        manager->SetImageScale(own);
    return own;
}

} // namespace UIProc
