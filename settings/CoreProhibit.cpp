/*
 * Decides whether an element may be chosen, given the current elements in the snapshot. SetRules
 * lists rule numbers per function, so IsProhibited scans just the rules that name the function
 * asked about. A rule applies when its entries all match, the other functions in it outrank this
 * one and no skip case lifts it. IsConditionTrue tests condition nodes against the same snapshot,
 * whose slots UpdateCurrent repoints after a change.
 */
#include "settings/CoreProhibit.h"

#include "platform/WideString.h"

namespace UICore {

namespace {
constexpr DWORD kSkipCaseMask = 0xff00;
constexpr DWORD kSkipWideMask = 0xffff0000;
constexpr DWORD kSkipAnyCase = 0x2;
constexpr DWORD kSoftBit = 0x1;
} // namespace

// An entry eid of 10000 stands for every user-made element: value 10007 matches it, and with
// inversion 1 that becomes a mismatch.
bool EidMatches(DWORD entryEid, DWORD value, LONG inversion)
{
    const bool match = entryEid == kFirstUserEid ? value >= kFirstUserEid : value == entryEid;
    return inversion == 1 ? !match : match;
}

CCoreProhibit::CCoreProhibit() = default;
CCoreProhibit::~CCoreProhibit() = default;

int CCoreProhibit::SetRules(std::vector<std::unique_ptr<CCoreProhibitInfo>> rules)
{
    rules_ = std::move(rules);
    // The lists hold positions in rules_, so the old ones are emptied before the new rules are
    // numbered.
    for (auto& [fid, index] : index_)
        index->Clear();
    for (DWORD r = 0; r < rules_.size(); ++r) {
        if (!rules_[r])
            continue;
        for (const auto& [key, entry] : rules_[r]->Entries()) {
            auto& index = index_[key.first];
            if (!index)
                index = std::make_unique<CFunctionProhibitIndex>();
            index->Append(r);
        }
    }
    return 1;
}

const CFunctionProhibitIndex* CCoreProhibit::IndexOf(DWORD functionId) const
{
    auto it = index_.find(functionId);
    return it == index_.end() ? nullptr : it->second.get();
}

bool CCoreProhibit::EntriesMatch(DWORD functionId, DWORD candidateEid, const CCoreProhibitInfo& rule) const
{
    for (const auto& [key, entry] : rule.Entries()) {
        // The candidate stands in for its own function's current element; if another function has
        // none, the rule cannot match.
        DWORD value = candidateEid;
        if (key.first != functionId) {
            const CCoreBaseInfo* current = snapshot_ ? snapshot_->GetSlot(key.first) : nullptr;
            if (!current)
                return false;
            value = GetNodeEid(current);
        }
        if (!EidMatches(key.second, value, entry.inversion))
            return false;
    }
    return true;
}

// True only when every other function in the rule ranks ahead of this one, so the lower-ranked
// function gives way. With order 5, 9, a rule on both prohibits 9 but not 5. Without a priority
// list, a rule with several entries prohibits nothing.
bool CCoreProhibit::WinsTieBreak(DWORD functionId, const CCoreProhibitInfo& rule) const
{
    bool anyOther = false;
    for (const auto& [key, entry] : rule.Entries()) {
        if (key.first == functionId)
            continue;
        anyOther = true;
        if (!priority_ || !priority_->StandsBefore(key.first, functionId))
            return false;
    }
    return anyOther;
}

bool CCoreProhibit::IsSkipped(DWORD functionId, const CCoreBaseInfo* candidate, const CCoreProhibitInfo& rule) const
{
    LONG flagValue = 0;
    rule.GetAttribute(kSelfKind, NodeAttr::Flag, &flagValue);
    const DWORD flag = static_cast<DWORD>(flagValue);
    if ((flag & kSkipCaseMask) == 0)
        return false;
    for (const auto& [key, entry] : rule.Entries()) {
        const CCoreBaseInfo* node = key.first == functionId ? candidate
                                                            : (snapshot_ ? snapshot_->GetSlot(key.first) : nullptr);
        LONG caseValue = 0;
        if (!node || !node->GetAttribute(kSelfKind, NodeAttr::SkipProhibitCase, &caseValue))
            continue;
        const DWORD skipCase = static_cast<DWORD>(caseValue);
        // One node must pass both tests: flag 0x00010100 needs a skip value with 0x0100 and
        // 0x00010000, while for flag 0x0102 the value 0x0100 is enough.
        if ((skipCase & flag & kSkipCaseMask) && ((flag & kSkipAnyCase) || (skipCase & flag & kSkipWideMask)))
            return true;
    }
    return false;
}

// The first rule that applies decides the result, the messages and soft. A return of 0, or of 1
// for a null candidate, writes neither.
int CCoreProhibit::IsProhibited(DWORD functionId, const CCoreBaseInfo* candidate, std::vector<DWORD>* messages,
                                DWORD* soft) const
{
    if (!candidate)
        return 1;
    const CFunctionProhibitIndex* index = IndexOf(functionId);
    if (!index || index->Rules().empty())
        return 0;
    const DWORD candidateEid = GetNodeEid(candidate);
    for (DWORD r : index->Rules()) {
        const CCoreProhibitInfo& rule = *rules_[r];
        if (!EntriesMatch(functionId, candidateEid, rule))
            continue;
        if (rule.Entries().size() > 1 && !WinsTieBreak(functionId, rule))
            continue;
        if (IsSkipped(functionId, candidate, rule))
            continue;
        if (messages) {
            for (SHORT attribute : {NodeAttr::Mid, NodeAttr::SubMid, NodeAttr::SubMid2}) {
                LONG id = 0;
                if (rule.GetAttribute(kSelfKind, attribute, &id))
                    messages->push_back(static_cast<DWORD>(id));
            }
        }
        if (soft) {
            LONG flag = 0;
            rule.GetAttribute(kSelfKind, NodeAttr::Flag, &flag);
            *soft = (static_cast<DWORD>(flag) & kSoftBit) ? 1 : 0;
        }
        return 1;
    }
    return 0;
}

// Gives -1 when the entry lacks its ids or the function has no current element, 0 when it fails
// and 1 when it holds. Values are compared when both nodes have one, otherwise eids; texts must
// also agree when both have them.
int CCoreProhibit::ConditionEntryHolds(const CCoreBaseInfo& entry) const
{
    LONG fid = 0;
    LONG eid = 0;
    if (!entry.GetAttributePair(kSelfKind, NodeAttr::Fid, &fid, NodeAttr::Eid, &eid))
        return -1;
    const CCoreBaseInfo* current = snapshot_ ? snapshot_->GetSlot(static_cast<DWORD>(fid)) : nullptr;
    if (!current)
        return -1;
    LONG inversion = 0;
    entry.GetAttribute(kSelfKind, NodeAttr::Inversion, &inversion);

    LONG currentValue = 0;
    LONG entryValue = 0;
    if (current->GetIntValue(NodeKind::Value, &currentValue) && entry.GetIntValue(NodeKind::Value, &entryValue)) {
        const bool equal = currentValue == entryValue;
        if (inversion == 1 ? equal : !equal)
            return 0;
    } else {
        LONG currentEid = 0;
        if (!current->GetAttribute(kSelfKind, NodeAttr::Eid, &currentEid))
            return 0;
        if (!EidMatches(static_cast<DWORD>(eid), static_cast<DWORD>(currentEid), inversion))
            return 0;
    }
    std::u16string currentText;
    std::u16string entryText;
    if (current->GetStringChildText(&currentText) && entry.GetStringChildText(&entryText) &&
        lstrcmpW(currentText.c_str(), entryText.c_str()) != 0)
        return 0;
    return 1;
}

// The entries must all hold, and the first failed or undecidable one ends the scan: failed before
// undecidable gives 0, the reverse gives fallback.
int CCoreProhibit::ConditionHolds(const CCoreBaseInfo& condition, int fallback) const
{
    for (const auto& child : condition.Children()) {
        if (child->Kind() != NodeKind::Element)
            continue;
        const int holds = ConditionEntryHolds(*child);
        if (holds < 0)
            return fallback;
        if (holds == 0)
            return 0;
    }
    return 1;
}

int CCoreProhibit::IsConditionTrue(const CCoreBaseInfo* node, int fallback) const
{
    if (!node)
        return 0;
    if (node->Kind() == NodeKind::Condition)
        return ConditionHolds(*node, fallback);
    bool anyCondition = false;
    for (const auto& child : node->Children()) {
        if (child->Kind() != NodeKind::Condition)
            continue;
        anyCondition = true;
        // One true condition is enough, and a nonzero fallback counts as true here.
        if (ConditionHolds(*child, fallback))
            return 1;
    }
    return anyCondition ? 0 : 1;
}

// An empty slot stays empty and an owning snapshot stays unchanged, because RepointSlot ignores
// both.
void CCoreProhibit::UpdateCurrent(DWORD functionId, CCoreBaseInfo* node)
{
    if (snapshot_)
        snapshot_->RepointSlot(functionId, node);
}

} // namespace UICore
