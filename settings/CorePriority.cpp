/*
 * Keeps a plain ranked list of function ids, where a move takes the first occurrence of an id and
 * an unlisted id leaves the order unchanged.
 */
#include "settings/CorePriority.h"

#include <algorithm>

namespace UICore {

int CCorePriority::GetOrder(std::vector<DWORD>* out) const
{
    if (!out)
        return 0;
    *out = order_;
    return 1;
}

int CCorePriority::GetReverseOrder(std::vector<DWORD>* out) const
{
    if (!out)
        return 0;
    out->assign(order_.rbegin(), order_.rend());
    return 1;
}

int CCorePriority::SetOrder(const std::vector<DWORD>& order)
{
    order_ = order;
    return 1;
}

int CCorePriority::MoveToFront(DWORD functionId)
{
    auto it = std::find(order_.begin(), order_.end(), functionId);
    if (it == order_.end())
        return 0;
    // Ids ahead of the moved one shift back by one and keep their order: moving 3 in 1, 2, 3 gives
    // 3, 1, 2.
    std::rotate(order_.begin(), it, it + 1);
    return 1;
}

int CCorePriority::MoveAfter(DWORD functionId, DWORD after)
{
    if (functionId == after)
        return std::find(order_.begin(), order_.end(), functionId) != order_.end() ? 1 : 0;
    auto moving = std::find(order_.begin(), order_.end(), functionId);
    auto anchor = std::find(order_.begin(), order_.end(), after);
    if (moving == order_.end() || anchor == order_.end())
        return 0;
    order_.erase(moving);
    // The erase invalidated the anchor, so it is searched again: 1 moved after 3 in 1, 2, 3 gives
    // 2, 3, 1.
    anchor = std::find(order_.begin(), order_.end(), after);
    order_.insert(anchor + 1, functionId);
    return 1;
}

bool CCorePriority::StandsBefore(DWORD f, DWORD a) const
{
    for (DWORD id : order_) {
        if (id == f)
            return true;
        if (id == a)
            return false;
    }
    return false;
}

} // namespace UICore
