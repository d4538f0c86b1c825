// The rule numbers (positions in the evaluator's rule list) that name one
// function, in ascending order; a rule naming the function twice is listed twice.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UICore {

class CFunctionProhibitIndex {
public:
    CFunctionProhibitIndex() = default;
    virtual ~CFunctionProhibitIndex() = default;

    void Append(DWORD ruleNumber) { rules_.push_back(ruleNumber); }
    void Clear() { rules_.clear(); }
    const std::vector<DWORD>& Rules() const { return rules_; }

private:
    std::vector<DWORD> rules_;
};

} // namespace UICore
