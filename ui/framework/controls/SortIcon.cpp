/*
 * Picks one of three icon ids, with the sort function deciding first: sort value 2 takes the first
 * id whatever the group is, otherwise group value 1 takes the second and anything else the third.
 * Without settings the id is 0.
 */
#include "ui/framework/controls/SortIcon.h"

#include <array>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/IndicatorIds.h"

namespace UIProc {
namespace {

constexpr std::size_t kSortIds = 3;

} // namespace

void CSortIcon::LoadValue()
{
    std::array<WORD, kSortIds> ids{};
    WORD id = 0;
    if (HasSettings()) {
        GetUIProcManager()->GetSortIconIds(ids);
        id = Value(Item::Sort) == 2 ? ids[0] : Value(Item::Group) == 1 ? ids[1] : ids[2];
    }
    SetIcon(id);
}

} // namespace UIProc
