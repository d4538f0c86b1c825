/*
 * Packs four settings into an index from 0 to 15 and shows the icon id found there in the
 * manager's table.
 */
#include "ui/framework/controls/DirectionIcon.h"

#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {
namespace {

constexpr std::size_t kDirectionIds = 16;

} // namespace

void CDirectionIcon::LoadValue()
{
    if (!HasSettings())
        return;
    std::array<WORD, kDirectionIds> ids{};
    GetUIProcManager()->GetDirectionIconIds(ids);
    // Each setting has its own bit: no colour, orientation 1, rotated and not mirrored give 8 + 0
    // + 2 + 0 = 10.
    const std::size_t index = 8 * (Value(Item::Color) != kColorOn) + 4 * (Value(Item::Orientation) != 1) +
                              2 * (Value(Item::Rotate180) == 1) + (Value(Item::Mirror) == 1);
    ShowFitted(ids[index], true);
}

} // namespace UIProc
