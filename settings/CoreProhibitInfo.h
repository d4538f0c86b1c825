// One prohibition rule: its Element children as (function id, element id)
// entries, each with its inversion.
#pragma once

#include <map>
#include <utility>

#include "settings/CoreBaseInfo.h"

namespace UICore {

struct ProhibitEntry {
    CCoreBaseInfo* node = nullptr; // the rule's own child
    LONG inversion = 0;
};

class CCoreProhibitInfo : public CCoreBaseInfo {
public:
    using EntryKey = std::pair<DWORD, DWORD>; // (function id, element id)
    using EntryMap = std::map<EntryKey, ProhibitEntry>;

    CCoreProhibitInfo();
    ~CCoreProhibitInfo() override;

    int BuildEntries();
    const EntryMap& Entries() const { return entries_; }

private:
    EntryMap entries_;
};

} // namespace UICore
