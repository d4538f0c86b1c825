/*
 * Turns a rule's Element children into a map keyed by function id and element id, so that an entry
 * can be looked up by its ids instead of by walking the children.
 */
#include "settings/CoreProhibitInfo.h"

namespace UICore {

CCoreProhibitInfo::CCoreProhibitInfo() { SetKind(NodeKind::Prohibit); }

CCoreProhibitInfo::~CCoreProhibitInfo() = default;

int CCoreProhibitInfo::BuildEntries()
{
    // Entries point at the children without owning them, so rebuild after the children change.
    entries_.clear();
    for (const auto& child : Children()) {
        if (child->Kind() != NodeKind::Element)
            continue;
        LONG fid = 0;
        LONG eid = 0;
        LONG inversion = 0;
        child->GetAttribute(kSelfKind, NodeAttr::Fid, &fid);
        child->GetAttribute(kSelfKind, NodeAttr::Eid, &eid);
        child->GetAttribute(kSelfKind, NodeAttr::Inversion, &inversion);
        // A repeated (function, element) pair keeps the first child's entry.
        entries_.try_emplace(EntryKey{static_cast<DWORD>(fid), static_cast<DWORD>(eid)},
                             ProhibitEntry{child.get(), inversion});
    }
    return 1;
}

} // namespace UICore
