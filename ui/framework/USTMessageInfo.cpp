/*
 * Collects a node's direct message children as new records owned by the caller's list.
 */
#include "ui/framework/USTMessageInfo.h"

#include <new>

namespace UIRes {

bool CUSTMessageInfo::GetChildMessages(USTMessageList* out) const
{
    if (!out)
        return false;
    out->clear();
    if (!Node())
        return false;
    for (const auto& child : Node()->Children()) {
        if (child->Kind() != USTKind::Message)
            continue;
        try {
            auto record = std::make_unique<CUSTMessageInfo>();
            record->SetNode(*child);
            out->push_back(std::move(record));
        } catch (const std::bad_alloc&) {
            // a case that cannot be made is left out
        }
    }
    // False covers a null list, a missing node and no messages alike; except for a null list, old
    // entries are gone by then.
    return !out->empty();
}

} // namespace UIRes
