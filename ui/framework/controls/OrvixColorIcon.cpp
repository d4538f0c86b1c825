/*
 * Decides on each load whether the mark has a picture. It searches the colour function's elements
 * first: if the third one is present, or the list cannot be read, the icon is left as it was.
 * Otherwise the manager's fixed-quality answer chooses between the fixed picture and no image.
 */
#include "ui/framework/controls/OrvixColorIcon.h"

#include <algorithm>
#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {
namespace {

constexpr DWORD kThirdColorElement = 3;

} // namespace

void COrvixColorIcon::LoadValue()
{
    if (!HasSettings())
        return;
    UICore::AccessorList elements;
    if (GetDataManager()->GetUICore()->GetElementList(Item::Color, &elements, 0) != S_OK)
        return;
    const bool hasThird = std::any_of(elements.begin(), elements.end(),
                                      [](const UICore::CNodeDataAccessor& e) { return e.id2 == kThirdColorElement; });
    if (hasThird)
        return;
    if (!GetUIProcManager()->IsFixedQualityIcon()) {
        SetIcon(kNoImage);
        return;
    }
    // Zero-filled, so an entry that the manager does not write stays 0.
    std::array<WORD, kQualityIds> ids{};
    GetUIProcManager()->GetQualityIconIds(ids);
    ShowFitted(ids[kFixedQualityEntry], true);
}

} // namespace UIProc
