// The prohibition evaluator: the model's rules, an index from function id to
// the rules naming it, and the tests against the live current-value snapshot
// and the priority list (both lent by the engine).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "settings/CoreDevmode.h"
#include "settings/CorePriority.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/FunctionProhibitIndex.h"

namespace UICore {

class CCoreProhibit {
public:
    CCoreProhibit();
    virtual ~CCoreProhibit();
    CCoreProhibit(const CCoreProhibit&) = delete;
    CCoreProhibit& operator=(const CCoreProhibit&) = delete;

    void SetSnapshot(CCoreDevmode* snapshot) { snapshot_ = snapshot; }
    void SetPriority(CCorePriority* priority) { priority_ = priority; }
    CCoreDevmode* Snapshot() const { return snapshot_; }

    // Takes ownership of every rule node.
    int SetRules(std::vector<std::unique_ptr<CCoreProhibitInfo>> rules);
    int IsProhibited(DWORD functionId, const CCoreBaseInfo* candidate, std::vector<DWORD>* messages, DWORD* soft) const;
    int IsConditionTrue(const CCoreBaseInfo* node, int fallback) const;
    void UpdateCurrent(DWORD functionId, CCoreBaseInfo* node);

    std::size_t RuleCount() const { return rules_.size(); }
    const CFunctionProhibitIndex* IndexOf(DWORD functionId) const;

private:
    bool EntriesMatch(DWORD functionId, DWORD candidateEid, const CCoreProhibitInfo& rule) const;
    bool WinsTieBreak(DWORD functionId, const CCoreProhibitInfo& rule) const;
    bool IsSkipped(DWORD functionId, const CCoreBaseInfo* candidate, const CCoreProhibitInfo& rule) const;
    // -1 when the evaluation must stop with the fallback, else 0 or 1.
    int ConditionEntryHolds(const CCoreBaseInfo& entry) const;
    int ConditionHolds(const CCoreBaseInfo& condition, int fallback) const;

    CCoreDevmode* snapshot_ = nullptr;
    CCorePriority* priority_ = nullptr;
    std::vector<std::unique_ptr<CCoreProhibitInfo>> rules_;
    std::map<DWORD, std::unique_ptr<CFunctionProhibitIndex>> index_;
};

// The `eid` rule shared by prohibition entries and conditions: entry id 10000
// stands for every user-made element; inversion turns the test round.
bool EidMatches(DWORD entryEid, DWORD value, LONG inversion);

} // namespace UICore
