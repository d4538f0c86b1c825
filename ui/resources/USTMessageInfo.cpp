/*
 * Collects records from the node's direct Message children, in child order; without a node the
 * list still ends up empty.
 */
#include "ui/resources/USTMessageInfo.h"

namespace UIRes {

bool CUSTMessageInfo::GetChildMessages(USTMessageList* out) const
{
    if (!out)
        return false;
    out->clear();
    if (!Node())
        return false;
    for (const auto& child : Node()->Children()) {
        if (child->Kind() == USTKind::Message)
            AppendRecord(out, *child);
    }
    return !out->empty();
}

} // namespace UIRes
